// One run of the tool: configuration, creation of a missing database, the
// guarded migration steps and the stored schema version.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/ajustes/conexoes.h"
#include "engine/execucao/leituras.h"
#include "engine/execucao/ouvinte.h"
#include "engine/execucao/registro.h"
#include "engine/execucao/run_ui.h"
#include "engine/verificacoes/chaves.h"
#include "steps/catalogue.h"

namespace engine {

// What stops a fill, as the alerts say it: the rows named by the fill alone,
// and those a required constraint names in its own alert.
struct Impedimentos {
    std::string proprios, relatados;
    std::string todos() const;
};

class Conversao {
public:
    Conversao(RunUi& ui, DataModule1& dm);
    DataModule1& dm() { return dm_; }

    // The whole press of "Executar": discards the previous alerts, runs,
    // closes both connections and shows "Concluído!". Errors pass through.
    void btnExecClick();
    void executa();

    void leINI();
    void criaBD();
    int getVerTORV();
    void gravaVerCVtorv();
    // The step just ended, committed on its own so that a run cut off later
    // resumes after it. Nothing to do before VER_CV exists.
    void gravaVerPasso(int n);
    bool execSQL15();
    void desliga(bool liga);

    // The four guarded forms.
    void ExecSql(const std::string& comandoSql);
    void ExecSql(const std::string& comandoSql, const std::string& tab, const std::string& campo,
                 const std::string& dom);
    void ExecSql(const std::string& comandoSql, const std::string& tab, const std::string& chave, char tipo);
    void ExecSql(const std::string& comandoSql, const std::string& generator, bool GENID);
    void executaItem(const steps::Statement& s);

    // Applies steps de..ate without their gates (both connections must be open).
    void aplicaPassos(int de, int ate);
    void abreConexoes();  // as at the start of a run

    // A unit that follows the run (see OuvinteExecucao); it must outlive the runs it hears.
    void ouve(OuvinteExecucao& o) { ouvintes_.push_back(&o); }

    // Before the first step: the rows that the pending steps' keys and NOT
    // NULLs would refuse, listed and confirmed (true: go on). Nothing to
    // list, nothing asked.
    bool confirmaLinhasRecusadas(int versao);
    // After the steps: every required constraint of the steps up to `versao`
    // that is missing is made when its rows allow it (one line per repair),
    // or is an alert again.
    void reparaRestricoes(int versao);
    // The fills of the steps up to `versao` that rows stopped: finished for
    // the rows still empty once the rows allow it, or an alert again.
    void reparaPreenchimentos(int versao);
    // For the list before the first step: the rows that stop the pending
    // steps' fills, and the rows those steps drop by design ("" none).
    std::string listaPreenchimentos(int versao);
    std::string listaDescartes(int versao);

    // The queries on the plant's rows outside the steps' own statements:
    // reported as they go and ended by a signal.
    Leituras& leituras() { return leituras_; }

    // Run state.
    std::optional<std::vector<std::string>> excecoes;  // absent until the first failure
    std::vector<std::string> mensagens;
    std::string vgb_dirBD;
    int vgb_Cur_Atu = 0;
    Registro registro;  // ToRv.log
    // Set when the settings are already in place (a rehearsal): ToRv.ini is not read.
    bool configuracaoPronta = false;
    // How this run is made, as the run log records it.
    std::string modo = "no próprio banco de dados";
    // Set when the file is itself a copy (a rehearsal): the run goes on it in
    // place, for this reason, whatever the settings say.
    std::string motivoNoProprioBanco;
    // Set when the run was declined at a question: what was found. Nothing
    // was changed; the window does not say "Concluído!", the console ends with 1.
    std::optional<std::string> cancelamento;
    // While the steps run on a copy, the security database's statements wait
    // here for the copy to take production's place.
    std::vector<steps::Statement>* senhasAdiadas = nullptr;

private:
    void aplicaPasso(const steps::Step& passo);
    void confere(bool naCopia);
    void acao(const steps::DriverAction& a);
    void alerta(const std::string& erro);
    bool sondaVazia(const std::string& sonda, const std::string& coluna);
    void progresso(double pos);
    bool haLinha(const std::string& consulta, const std::string& oque = "");
    // One query on the production database's rows, through leituras_.
    fb::Result le(const std::string& sql, const std::string& oque);
    // The rows a required constraint would refuse, through le.
    Recusadas recusadas(const steps::Restricao& r, bool antesDoPasso);
    // Whether a required constraint's statement runs: not when it is in place
    // or its rows refuse it (then an alert). `Ao falhar`: its own statement
    // checks the rows, which are read only if it fails.
    enum class Permite { Nao, Sim, AoFalhar };
    Permite restricaoPermite(const steps::Statement& s);
    // After the statement failed: the rows that refuse it, if any, and their
    // alert, as if it had not run (a failed statement leaves nothing behind).
    bool recusadaPelasLinhas(const steps::Statement& s);
    void recusa(const steps::Statement& s, const Recusadas& rec);
    void limpaIndiceOrfao(const steps::Statement& s);
    void rodaTroca(const steps::Statement& s, bool linhasAoFalhar);
    void rodaPreenchimento(const steps::Statement& s);
    void rodaDescarte(const steps::Statement& s);
    // Each query once; those a constraint reports only when `tambemRelatados`.
    // Just after the fill ran without an error (`preenchidoSemErro`), the rows
    // it would have failed on are known to be none and are not read.
    Impedimentos impedimentosDe(const steps::Preenchimento& p, bool antesDoPasso, bool tambemRelatados,
                                bool preenchidoSemErro = false);
    bool preenchimentoMarcado(const steps::Preenchimento& p);
    long long vazias(const steps::Preenchimento& p);  // rows whose fill is still empty
    void marcaPreenchimento(const steps::Preenchimento& p, bool pendente);
    std::string ondeFicam(bool antes) const;  // where the rows a step drops are kept

    // What the run is doing, for the first line of an error that ends it.
    std::string fazendo_;
    std::string naBase(const std::string& database) const;
    std::optional<fb::Error> roda(fb::Attachment& con, const std::string& texto);
    // Runs f, waiting at most ESPERA_BLOQUEIO seconds in all for locks held by
    // other attachments; the status tells while it waits. f runs on a thread
    // of its own: a statement that takes long is reported as it goes (`sql`
    // tells which table it works through).
    void comEspera(fb::Attachment& con, const std::function<void()>& f, const std::string& sql = "");
    void verificaInterrupcao();  // throws Interrompida once an end was asked for
    bool criouMarcador_ = false;

    RunUi& ui_;
    DataModule1& dm_;
    std::vector<OuvinteExecucao*> ouvintes_;
    // Tells every listener; `f` takes one listener.
    template <class F>
    void conta(F&& f) {
        for (auto* o : ouvintes_) f(*o);
    }
    void pulado(const steps::Statement& s, const std::string& motivo);
    Leituras leituras_{ui_};
    double pbMax_ = 100, pbPos_ = 0;
    std::chrono::steady_clock::time_point inicioPasso_ = std::chrono::steady_clock::now();
    int aAplicar_ = 0, aplicados_ = 0;    // steps this run applies, and those done
    std::set<std::string> adiadas_;       // required constraints refused in this run (chaveDe)
    std::vector<std::string> reparados_;  // repairs of this run, one line each, shown together
};

}  // namespace engine
