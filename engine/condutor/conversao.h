// One run of the tool: configuration, creation of a missing database, the
// guarded migration steps and the stored schema version.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/execucao/conexoes.h"
#include "engine/execucao/contexto.h"
#include "engine/execucao/leituras.h"
#include "engine/execucao/ouvinte.h"
#include "engine/execucao/registro.h"
#include "engine/execucao/run_ui.h"
#include "engine/reparos/preenchimentos.h"
#include "engine/reparos/reparo.h"
#include "steps/catalogue.h"

namespace engine {

class ModoDeExecucao;

class Conversao : public Contexto {
public:
    Conversao(RunUi& ui, DataModule1& dm);
    // A run on a file already chosen, with the settings already in `dm` (a
    // rehearsal's copy): ToRv.ini is not read, and the run goes in place for
    // the reason given.
    Conversao(RunUi& ui, DataModule1& dm, std::string banco, std::string motivoNoProprioBanco);
    ~Conversao() override;
    DataModule1& dm() override { return dm_; }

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
    void executaItem(const steps::Statement& s) override;

    // Applies steps de..ate without their gates (both connections must be open).
    void aplicaPassos(int de, int ate);
    // The same, the security database's statements asked of `modo`.
    void aplicaPassos(int de, int ate, ModoDeExecucao& modo);
    void abreConexoes();  // as at the start of a run

    // A unit that follows the run (see OuvinteExecucao); it must outlive the runs it hears.
    void ouve(OuvinteExecucao& o) { ouvintes_.push_back(&o); }

    // Run state.
    std::optional<std::vector<std::string>> excecoes;  // absent until the first failure
    std::vector<std::string> mensagens;
    std::string vgb_dirBD;
    int vgb_Cur_Atu = 0;
    Registro registro;  // ToRv.log
    // Set when the run was declined at a question: what was found. Nothing
    // was changed; the window does not say "Concluído!", the console ends with 1.
    const std::optional<std::string>& cancelamento() const { return cancelamento_; }
    // How the last run left production, for its summary: whether its steps
    // went to a copy, whether production was changed (a step in place, the
    // creation, the exchange), and the last step begun.
    bool naCopia() const { return naCopia_; }
    bool producaoMudou() const { return producaoMudou_; }
    int aplicados() const { return aplicados_; }

    // What the units of the run are given.
    RunUi& ui() override { return ui_; }
    Registro& registroExecucao() override { return registro; }
    int& passoAtual() override { return vgb_Cur_Atu; }
    std::chrono::steady_clock::time_point inicioPasso() const override { return inicioPasso_; }
    std::optional<fb::Error> roda(fb::Attachment& con, const std::string& texto) override;
    void alerta(const std::string& erro) override;
    Leituras& leituras() override { return leituras_; }
    void conta(const std::function<void(OuvinteExecucao&)>& f) override {
        for (auto* o : ouvintes_) f(*o);
    }
    void pulado(const steps::Statement& s, const std::string& motivo) override;

private:
    // The way this run is made, chosen once per run (ModoDeExecucao).
    std::unique_ptr<ModoDeExecucao> escolheModo();

    void aplicaPasso(const steps::Step& passo);
    void confere(bool naCopia);
    void validaAntesDoPrimeiroPasso();
    bool soNaCopia() const;  // the run's changes went to a copy alone
    std::string semEspacoLivre(const std::exception& e) const;
    void acao(const steps::DriverAction& a);
    bool sondaVazia(const std::string& sonda, const std::string& coluna);
    void progresso(double pos);

    // What the run is doing, for the first line of an error that ends it.
    std::string fazendo_;
    std::string naBase(const std::string& database) const;
    // Runs f, waiting at most ESPERA_BLOQUEIO seconds in all for locks held by
    // other attachments; the status tells while it waits. f runs on a thread
    // of its own: a statement that takes long is reported as it goes (`sql`
    // tells which table it works through).
    void comEspera(fb::Attachment& con, const std::function<void()>& f, const std::string& sql = "");
    void verificaInterrupcao();  // throws Interrompida once an end was asked for
    bool criouMarcador_ = false;
    std::optional<std::string> cancelamento_;
    // Set at construction for a run on a file already chosen (a rehearsal).
    bool configuracaoPronta_ = false;
    std::string motivoNoProprioBanco_;
    ModoDeExecucao* modo_ = nullptr;  // the way the run under way is made

    RunUi& ui_;
    DataModule1& dm_;
    std::vector<OuvinteExecucao*> ouvintes_;
    Leituras leituras_{ui_};
    double pbMax_ = 100, pbPos_ = 0;
    std::chrono::steady_clock::time_point inicioPasso_ = std::chrono::steady_clock::now();
    int aAplicar_ = 0, aplicados_ = 0;  // steps this run applies, and those done
    bool naCopia_ = false, producaoMudou_ = false;

    // The repairs, called per statement, before the first step and after the last.
    Preenchimentos preenchimentos_{*this};
    ReparoDeChaves chaves_{*this, preenchimentos_};
};

}  // namespace engine
