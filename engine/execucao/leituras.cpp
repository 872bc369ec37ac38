// Queries on the plant's rows outside the steps, reported and stoppable.
#include "engine/execucao/leituras.h"

#include "engine/execucao/acompanhamento.h"
#include "engine/execucao/interrupcao.h"

namespace engine {

void Leituras::etapa(std::string etapa, int passo, Relogio::time_point inicio) {
    etapa_ = std::move(etapa);
    passo_ = passo;
    inicio_ = ultimo_ = inicio;
}

void Leituras::relataSeDevido(const std::string& oque) {
    const auto agora = Relogio::now();
    if (agora - ultimo_ < kIntervalo) return;
    ultimo_ = agora;
    AndamentoPasso a;
    a.passo = passo_;
    a.etapa = etapa_;
    a.segundos = std::chrono::duration<double>(agora - inicio_).count();
    a.oque = oque;
    ui_.andamentoPasso(a);
}

fb::Result Leituras::consulta(fb::Attachment& con, const std::string& sql, const std::string& oque) {
    if (interrupcaoPedida()) throw Interrompida(passo_);
    fb::Result r;
    try {
        executaAParte([&] { r = con.query(sql); },
                      [&] {
                          ui_.processEvents();
                          relataSeDevido(oque);
                      });
    } catch (const fb::Error&) {
        // A cancelled query is no finding: the run ends.
        if (interrupcaoPedida()) throw Interrompida(passo_);
        throw;
    }
    relataSeDevido(oque);
    return r;
}

}  // namespace engine
