// An engine wired to a recording front end and to a fresh copy of the
// baseline database over the server, for tests of the run and of the steps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/condutor/conversao.h"
#include "engine/execucao/conexoes.h"
#include "engine/execucao/run_ui.h"

namespace testdb {

// Records everything a run shows; answers the flow question with `fluxo`.
class RecordingUi : public engine::RunUi {
public:
    std::vector<std::string> statuses, echoes, alertas;
    struct Msg {
        std::string titulo, texto;
        int tipo;
    };
    std::vector<Msg> mensagens;
    double max = 100, pos = 0;
    int fluxo = 0, fluxoPerguntas = 0, linhas = 0;

    void status(const std::string& t) override {
        statuses.push_back(t);
        if (aoStatus) aoStatus(t);
    }
    std::function<void(const std::string&)> aoStatus;  // a test's hook on each status
    void progressMax(double m) override { max = m; }
    void progressPos(double p) override {
        pos = p;
        posicoes.push_back(p);
    }
    std::vector<double> posicoes;
    void echo(const std::string& t) override;
    int echoLineCount() const override { return linhas; }
    void processEvents() override {}
    bool mensagem(const std::string& titulo, const std::string& texto, int tipo) override {
        mensagens.push_back({titulo, texto, tipo});
        return true;
    }
    int escolheFluxo() override {
        ++fluxoPerguntas;
        return fluxo;
    }
    struct Pergunta {
        engine::Pergunta qual;
        std::string texto;
    };
    std::vector<Pergunta> perguntas;
    bool resposta = true;  // to every question before a run
    bool confirma(engine::Pergunta p, const std::string& texto) override {
        perguntas.push_back({p, texto});
        return resposta;
    }
    void escondeAlertas() override { alertasVisiveis = false; }
    void mostraAlertas(const std::vector<std::string>& l) override {
        alertas = l;
        alertasVisiveis = true;
    }
    bool alertasVisiveis = false;
};

// A folder standing for the executable's directory, holding ToRv.ini (server
// "localhost", DIRETORIO = a fresh baseline copy or the given path) and a
// security database QXPLENUC.FDB.
struct Harness {
    explicit Harness(const std::string& name, bool baselineCopy = true);
    std::string dir;  // with trailing '/'
    std::string dbPath;
    RecordingUi ui;
    engine::DataModule1 dm;
    engine::Conversao conv;

    void writeIni(const std::string& diretorio);  // also makes it the harness's database
    // COPIA=0: runs change the database in place, with other clients attached
    // throughout and each step stored in it as it ends.
    void noProprioBanco();
    // Opens both connections as a run does and applies steps 1..n without gates.
    void applyThrough(int n);
    fb::Attachment& db() { return dm.conPrincipal; }
    // A separate attachment to the production database (e.g. after the run closed its own).
    fb::Attachment attach() const;
};

// A database in place at version 22 whose only OP_PARAM row, which step 23
// updates, is held by another connection: the step waits for the lock.
struct LinhaPresa {
    explicit LinhaPresa(Harness& h);
    fb::Attachment outro;
    fb::Transaction segura;
};

}  // namespace testdb
