// The driver's entry points besides the press of "Executar".
#include "engine/execucao/entradas.h"

#include "engine/execucao/conversao.h"

namespace engine {

// Builds a throwaway Conversao so that leINI checks and resolves ToRv.ini exactly as a run would;
// leINI fills dm.credenciais and leaves the resolved path in vgb_dirBD.
std::string leConfiguracao(RunUi& ui, DataModule1& dm) {
    Conversao conv(ui, dm);
    conv.leINI();
    return conv.vgb_dirBD;
}

ResultadoConversao converteNoArquivo(RunUi& ui, DataModule1& dm, const std::string& banco, const std::string& motivo,
                                     OuvinteExecucao* ouvinte) {
    Conversao conv(ui, dm, banco, motivo);
    // Without a listener, the run is followed only by the front end and its log.
    if (ouvinte) conv.ouve(*ouvinte);
    conv.btnExecClick();
    return {conv.excecoes, conv.cancelamento()};
}

std::unique_ptr<Contexto> contextoForaDeExecucao(RunUi& ui, DataModule1& dm) {
    // The driver serves as the context, so work outside a run goes through the same guarded
    // statements and alerts.
    return std::make_unique<Conversao>(ui, dm);
}

}  // namespace engine
