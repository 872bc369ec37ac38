// The rehearsal's record of what the upgrade does to this database: the
// script of every statement that changed the copy, in the order they ran
// (the security database's in a file of its own), with the statements the
// guards left out and the alerts as comments at their place; and a summary a
// person reads in a minute. isql-fb runs the script on another copy of the
// same database to the same end.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/firebird.h"
#include "engine/execucao/ouvinte.h"

namespace engine {

// The three files of one script name: "x.sql" (or "x") gives x.sql,
// x.qxplenuc.sql and x.resumo.txt.
struct ArquivosRoteiro {
    std::string roteiro, senhas, resumo;
    static ArquivosRoteiro de(const std::string& arquivo);
};

// A file only this user reads, created here and now: never over an existing
// file, never through a symbolic link. Returns its descriptor; Recusa names
// the file otherwise.
int criaArquivoPrivado(const std::string& caminho);

// What the summary says about the run and about production.
struct ContextoEnsaio {
    std::string banco;  // production's path
    int versaoAntes = 0;
    // How the real run would go: on a copy of the file, or in place (and why).
    bool realNaCopia = false;
    std::string modoReal;
    bool escritaSincrona = false;  // as the rehearsal's copy ran
    double copiaSegundos = 0;      // the copy of production for the rehearsal
};

class RoteiroEnsaio : public OuvinteExecucao {
public:
    // Creates the three files at once (see criaArquivoPrivado).
    explicit RoteiroEnsaio(const std::string& arquivo);
    // Files never concluded (the rehearsal ended on an error) are removed.
    ~RoteiroEnsaio() override;
    RoteiroEnsaio(const RoteiroEnsaio&) = delete;
    RoteiroEnsaio& operator=(const RoteiroEnsaio&) = delete;

    // What hears the production copy's and the security copy's connections.
    fb::Observador& principal() { return principal_; }
    fb::Observador& senhas() { return senhas_; }

    // Writes the three files; they stay.
    void conclui(const ContextoEnsaio& c);
    const ArquivosRoteiro& arquivos() const { return arquivos_; }

    void antesDosPassos(const std::string& lista) override;
    void passoIniciado(int passo) override;
    void passoConcluido(int passo, double segundos) override;
    void fluxo(int escolhido) override;
    void depoisDosPassos() override;
    void pulado(const std::string& sql, const std::string& motivo) override;
    void alerta(const std::vector<std::string>& linhas) override;

private:
    class Saida : public fb::Observador {
    public:
        Saida(RoteiroEnsaio& r, bool senhas) : r_(r), senhas_(senhas) {}
        void confirmados(const std::vector<Comando>& transacao) override { r_.confirmados(transacao, senhas_); }

    private:
        RoteiroEnsaio& r_;
        bool senhas_;
    };

    // What the summary tells of one part of the run.
    struct Parte {
        double segundos = -1;  // steps only
        std::vector<std::string> criados, alterados, removidos;
        // Rows by table and statement kind, in the order first met: rows, statements.
        std::vector<std::pair<std::string, std::pair<unsigned long long, int>>> linhas;
        int comandos = 0, pulados = 0, alertas = 0;
        std::string fluxo, versao;
    };
    static constexpr int kAntes = 0, kDepois = 1000;

    void confirmados(const std::vector<fb::Observador::Comando>& transacao, bool senhas);
    std::string cabecalhoDa(int parte) const;
    std::string resumo(const ContextoEnsaio& c) const;
    Parte& atual() { return partes_[parte_]; }

    ArquivosRoteiro arquivos_;
    std::vector<int> fds_;  // roteiro, senhas, resumo; -1 once written
    Saida principal_{*this, false}, senhas_{*this, true};
    std::mutex m_;  // the changes are heard on the thread that commits
    std::string corpo_, corpoSenhas_;
    int parte_ = kAntes, parteSenhas_ = -1;
    std::map<int, Parte> partes_;
    std::string listaAntes_;
    std::chrono::steady_clock::time_point inicioDepois_{};
    // From the first step to the summary: the part of the run that a real run
    // on a copy makes with production out of use, beside the copy.
    std::optional<std::chrono::steady_clock::time_point> inicioPassos_;
    double passosAteOFim_ = -1;
    bool concluido_ = false;
};

}  // namespace engine
