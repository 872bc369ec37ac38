// Where the time before the first step goes on a large database: each query of
// the checks, of the list of refused rows, of the fills' and of the dropped
// rows' lists, timed on its own, on the
// embedded engine (the file is only read).
// Usage: bench_antes /path/db.fdb
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/execucao/conexoes.h"
#include "engine/verificacoes/chaves.h"
#include "engine/verificacoes/outras_conexoes.h"
#include "engine/verificacoes/preflight.h"
#include "steps/catalogue.h"

namespace {

// Runs f once and prints its seconds beside the label; the seconds are returned for the total. An
// exception from f leaves without a line printed.
double mede(const std::string& oque, const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    std::printf("%8.3f s  %s\n", d.count(), oque.c_str());
    return d.count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s /path/db.fdb\n", argv[0]);
        return 2;
    }
    fb::Params p;
    // Only the file and the default password are set, so the file is opened with no server named.
    p.database = argv[1];
    p.password = engine::Credenciais::defaultSenha();
    try {
        double total = 0;
        // Held in an optional so that attaching is itself timed; every later measure dereferences
        // it.
        std::optional<fb::Attachment> db;
        total += mede("attach", [&] { db.emplace(fb::Attachment::open(p)); });
        total += mede("stored version", [&] { engine::leVersaoGravada(*db); });
        total += mede("identity", [&] { engine::faltaIdentidade(*db); });
        total += mede("inferred version", [&] { engine::infereVersao(*db); });
        total += mede("other attachments", [&] { engine::outrasConexoes(*db, true); });
        for (const auto* s : steps::comRestricao()) {
            const auto& r = *s->restricao;
            total += mede("refused rows, step " + std::to_string(r.passo) + " " + engine::chaveDe(r), [&] {
                // On an older database a step's table may be missing: its error is reported and
                // the other measures go on.
                try {
                    engine::linhasRecusadas(*db, r, true);
                } catch (const fb::Error&) {
                    std::printf("          (its table is not there yet)\n");
                }
            });
        }
        for (const auto* s : steps::comPreenchimento()) {
            // This p shadows the connection parameters for the rest of the loop body.
            const auto& p = *s->preenchimento;
            for (const auto& i : p.antesDoPasso)
                total += mede(
                    "fill, step " + std::to_string(p.passo) + " " + p.tabela + "." + p.coluna + ": " + i.motivo, [&] {
                        // The fill's query runs only when it has no condition or its condition
                        // returns rows, so a skipped fill times just the condition.
                        if (i.quando.empty() || !db->query(i.quando).rows.empty()) db->query(i.consulta);
                    });
        }
        for (const auto* s : steps::comDescarte()) {
            const auto& d = *s->descarte;
            total += mede("dropped rows, step " + std::to_string(d.passo) + " " + d.tabela, [&] {
                // The list of dropped rows is read only when the existence query returns a row.
                if (!db->query(d.existe).rows.empty()) db->query(d.linhas);
            });
        }
        // The total sums the measured calls alone, not the printing between them.
        std::printf("%8.3f s  total\n", total);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Any failure, the attach included, ends the whole bench with status 1.
        return 1;
    }
    return 0;
}
