// The schema check said through a front end.
#include "engine/conferencia/relato.h"

#include "engine/execucao/interrupcao.h"
#include "engine/execucao/run_ui.h"

namespace engine::conferencia {

namespace {
void paraSePedido() {
    if (interrupcaoPedida()) throw Interrompida(0);
}
}  // namespace

std::string textoDaMensagem(const Verificacao& v) {
    std::string t = descreve(v) + "\r" + descreveFormato(v);
    for (const auto& d : v.diferencas) t += "\r  " + d;
    return t;
}

Verificacao relata(RunUi& ui, DataModule1& dm) {
    ui.status("Verificando o esquema…");
    ui.processEvents();
    paraSePedido();
    Verificacao v = verifica(ui, dm);
    paraSePedido();
    const std::size_t k = v.diferencas.size();
    ui.status(k == 0 ? "Esquema conferido."
                     : "Esquema diferente: " + std::to_string(k) + (k == 1 ? " diferença" : " diferenças"));
    ui.mensagem("CVTORV", textoDaMensagem(v), 1);
    // A signal closes the message: the process ends as after a run.
    paraSePedido();
    return v;
}

}  // namespace engine::conferencia
