// One run of the tool: configuration, creation of a missing database, the
// guarded migration steps and the stored schema version.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/conexoes.h"
#include "engine/run_ui.h"
#include "steps/catalogue.h"

namespace engine {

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

    // Run state.
    std::optional<std::vector<std::string>> excecoes;  // absent until the first failure
    std::vector<std::string> mensagens;
    std::string vgb_dirBD;
    int vgb_Cur_Atu = 0;

private:
    void aplicaPasso(const steps::Step& passo);
    void acao(const steps::DriverAction& a);
    void alerta(const std::string& erro);
    bool sondaVazia(const std::string& sonda, const std::string& coluna);
    void progresso(double pos);
    std::optional<fb::Error> roda(fb::Attachment& con, const std::string& texto);
    // Runs f, waiting at most ESPERA_BLOQUEIO seconds in all for locks held by
    // other attachments; the status tells while it waits.
    void comEspera(fb::Attachment& con, const std::function<void()>& f);
    void verificaInterrupcao();  // throws Interrompida once an end was asked for
    bool criouMarcador_ = false;

    RunUi& ui_;
    DataModule1& dm_;
    double pbMax_ = 100, pbPos_ = 0;
};

}  // namespace engine
