// Queries on the plant's rows outside the steps, reported and stoppable.
#include "engine/execucao/leituras.h"

#include "engine/execucao/acompanhamento.h"
#include "engine/execucao/interrupcao.h"

namespace engine {

// Starting a part resets the report clock, so the first report comes only kIntervalo after
// `inicio`, and drops the previous part's shared reads, so a Parte read never carries over from
// one part to the next.
void Leituras::etapa(std::string etapa, int passo, Relogio::time_point inicio) {
    etapa_ = std::move(etapa);
    passo_ = passo;
    conjuntas_.clear();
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
    // Checked before sending: once an end was asked for, no new query reaches the server.
    if (interrupcaoPedida()) throw Interrompida(passo_);
    fb::Result r;
    try {
        // The query runs on another thread. The second callable runs on this thread meanwhile,
        // keeping the front end alive and reporting whenever kIntervalo has passed since the last
        // report.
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
    // A last report when one is due. A 7 s query is reported at 5 s, but not again at its end,
    // since only 2 s have passed since that report.
    relataSeDevido(oque);
    return r;
}

}  // namespace engine

namespace engine {

// Joint reads are keyed by `passagem`. The first list of a part sends the query, and later lists
// with the same key cut their share from the kept result.
fb::Result Leituras::parte(fb::Attachment& con, const steps::Parte& p, const std::string& oque) {
    auto it = conjuntas_.find(p.passagem);
    if (it == conjuntas_.end())
        it = conjuntas_.emplace(p.passagem, consulta(con, steps::passagemConjunta(p.passagem), oque)).first;
    fb::Result r;
    // The joint result's first column holds the part's name, so it is dropped from the columns.
    // Only rows whose first value equals `p.parte` are kept, without that value. For example, rows
    // ("A",1) and ("B",2) give (2) for part "B". A row with a null first value never matches.
    r.columns.assign(it->second.columns.begin() + (it->second.columns.empty() ? 0 : 1), it->second.columns.end());
    for (const auto& linha : it->second.rows)
        if (!linha.empty() && linha[0] && *linha[0] == p.parte) r.rows.emplace_back(linha.begin() + 1, linha.end());
    return r;
}

}  // namespace engine
