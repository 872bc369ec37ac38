// The run driver: one press of "Executar", from the settings to the end of the run.
#include "engine/conversao.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "baseline/criacao.h"
#include "engine/execucao_unica.h"
#include "engine/interrupcao.h"

namespace engine {

Conversao::Conversao(RunUi& ui, DataModule1& dm) : ui_(ui), dm_(dm) {}

void Conversao::btnExecClick() {
    excecoes.reset();
    ui_.escondeAlertas();
    criouMarcador_ = false;
    try {
        executa();
    } catch (...) {
        // A stopped run leaves no shutdown marker of its own behind: the host
        // application would stay down.
        dm_.fechaPrincipal();
        dm_.fechaSenhas();
        if (criouMarcador_) desliga(false);
        if (excecoes) ui_.mostraAlertas(*excecoes);
        if (!interrupcaoPedida()) throw;
        const Interrompida fim(vgb_Cur_Atu);
        ui_.status(fim.what());
        throw fim;
    }
    dm_.fechaPrincipal();
    dm_.fechaSenhas();
    ui_.status("Concluído!");
}

void Conversao::abreConexoes() {
    dm_.fechaPrincipal();
    dm_.databasePrincipal = vgb_dirBD;
    dm_.databaseSenhas = dm_.dirExe + "QXPLENUC.FDB";
    dm_.abrePrincipal();
    dm_.abreSenhas();
}

void Conversao::progresso(double pos) {
    // The bar keeps its position within its range, as a progress bar does.
    if (pbMax_ > 0) pos = std::clamp(pos, 0.0, pbMax_);
    else pos = 0;
    pbPos_ = pos;
    ui_.progressPos(pbPos_);
}

void Conversao::executa() {
    leINI();
    std::error_code ec;
    if (!std::filesystem::exists(vgb_dirBD, ec)) criaBD();
    verificaInterrupcao();
    ExecucaoUnica unica = ExecucaoUnica::toma(dm_.params(vgb_dirBD));
    abreConexoes();

    const int v = getVerTORV();
    pbMax_ = steps::kUltimaVersao - v;
    ui_.progressMax(pbMax_);
    progresso(0);

    const auto& cat = steps::catalogo();
    bool aplicou = false;
    for (int n = 1; n <= steps::kUltimaVersao; ++n) {
        if (n == 15) {
            aplicou = execSQL15();
            if (aplicou) gravaVerPasso(15);
            continue;
        }
        if (getVerTORV() < n) {
            aplicaPasso(cat[n - 1]);
            if (n > 15) aplicou = true;
            // the last one is the final write below
            if (n < steps::kUltimaVersao) gravaVerPasso(n);
        }
    }
    verificaInterrupcao();

    if (aplicou) {
        gravaVerCVtorv();
        for (const auto& m : mensagens) ui_.mensagem("CVTORV", m, 1);
        mensagens.clear();
    } else {
        ui_.mensagem("CVTORV", "SISTEMA JÁ FOI CONVERTIDO!", 1);
    }
    if (excecoes) ui_.mostraAlertas(*excecoes);
    dm_.fechaPrincipal();
}

void Conversao::aplicaPasso(const steps::Step& passo) {
    vgb_Cur_Atu = passo.number;
    ui_.status("Convertendo BD!");
    for (const auto& item : passo.items) {
        if (const auto* s = std::get_if<steps::Statement>(&item)) executaItem(*s);
        else acao(std::get<steps::DriverAction>(item));
    }
}

void Conversao::aplicaPassos(int de, int ate) {
    const auto& cat = steps::catalogo();
    for (int n = de; n <= ate; ++n) {
        aplicaPasso(cat[n - 1]);
    }
}

bool Conversao::execSQL15() {
    if (getVerTORV() >= 15) return false;
    aplicaPasso(steps::catalogo()[14]);
    return true;
}

void Conversao::acao(const steps::DriverAction& a) {
    using steps::Action;
    switch (a.what) {
        case Action::ProgressTick: progresso(pbPos_ + 1); break;
        case Action::ChooseFlow: {
            const int fluxo = ui_.escolheFluxo();
            std::vector<std::string> linhas;
            if (fluxo == 1) linhas = steps::InsertFluxo1();
            else if (fluxo == 2) linhas = steps::InsereFluxo2();
            else if (fluxo == 3) linhas = steps::InsereFluxo3();
            verificaInterrupcao();  // the question may have been closed by a signal
            for (const auto& l : linhas) ExecSql(l);
            break;
        }
        case Action::MarkerOn:
            desliga(true);
            ui_.status("Desliga criado .");
            break;
        case Action::MarkerOff:
            desliga(false);
            ui_.status("Desliga removido.");
            break;
        case Action::Notice: mensagens.push_back(a.text); break;
        case Action::Message: ui_.mensagem("", a.text, 1); break;
    }
}

namespace {
// The front end as the creation sees it, with a stop between statements once
// an end was asked for: the creation's own cleanup then drops what was built.
class CriacaoInterrompivel : public baseline::Andamento {
public:
    explicit CriacaoInterrompivel(RunUi& ui) : ui_(ui) {}
    void progressMax(double m) override { ui_.progressMax(m); }
    void progressPos(double p) override { ui_.progressPos(p); }
    void echo(const std::string& t) override { ui_.echo(t); }
    int echoLineCount() const override { return ui_.echoLineCount(); }
    void processEvents() override {
        ui_.processEvents();
        if (interrupcaoPedida()) throw Interrompida(0);
    }

private:
    RunUi& ui_;
};
}  // namespace

void Conversao::criaBD() {
    ui_.status("Criando Base de Dados!");
    ui_.processEvents();
    CriacaoInterrompivel andamento(ui_);
    baseline::criaBanco(dm_.params(vgb_dirBD), andamento);
}

}  // namespace engine
