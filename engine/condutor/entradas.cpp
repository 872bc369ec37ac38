// The driver's entry points besides the press of "Executar", as
// engine/execucao/entradas.h declares them for the units below the driver.
#include "engine/execucao/entradas.h"

#include "engine/condutor/conversao.h"
#include "engine/modos/modo.h"

namespace engine {

std::string leConfiguracao(RunUi& ui, DataModule1& dm) {
    Registro semRegistro(ui);  // never started: its lines are dropped
    return leConfiguracao(ui, dm, semRegistro);
}

namespace {

// The steps alone on a file of the caller's: no run around them, the
// security database's statements left out.
class SoOsPassos : public ModoDeExecucao {
public:
    explicit SoOsPassos(std::string banco) : banco_(std::move(banco)) {}
    const Modo& modo() const override { return modo_; }
    void bancoNovo() override {}
    std::string prepara(std::optional<ExecucaoUnica>&, int) override { return banco_; }
    bool adia(const steps::Statement&) override { return true; }
    std::string conclui() override { return ""; }

private:
    std::string banco_;
    Modo modo_;
};

}  // namespace

void aplicaPassosNoArquivo(RunUi& ui, DataModule1& dm, const std::string& banco, int ate,
                           const std::function<void(int)>& depoisDoPasso) {
    SoOsPassos modo(banco);
    Conversao conv(ui, dm);
    conv.vgb_dirBD = banco;
    for (int n = 1; n <= ate; ++n) {
        conv.aplicaPassos(n, n, modo);
        depoisDoPasso(n);
    }
}

ResultadoConversao converteNoArquivo(RunUi& ui, DataModule1& dm, const std::string& banco, const std::string& motivo,
                                     OuvinteExecucao* ouvinte) {
    Conversao conv(ui, dm, banco, motivo);
    if (ouvinte) conv.ouve(*ouvinte);
    conv.btnExecClick();
    return {conv.excecoes, conv.cancelamento()};
}

std::unique_ptr<Contexto> contextoForaDeExecucao(RunUi& ui, DataModule1& dm) {
    return std::make_unique<Conversao>(ui, dm);
}

}  // namespace engine
