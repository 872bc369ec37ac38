// Backups and restores in a row through the service layer, each timed.
//   bench_servicos <host or ""> <database> <work folder> <count>
// Prints one line per round and a summary (max and mean of each, failures).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/firebird.h"
#include "db/servicos.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "uso: %s <servidor ou \"\"> <banco> <pasta> <vezes>\n", argv[0]);
        return 2;
    }
    fb::Params p;
    p.host = argv[1];
    p.database = argv[2];
    // The password comes from CVTORV_PASSWORD when it is set, otherwise from a built-in default.
    const char* senha = std::getenv("CVTORV_PASSWORD");
    p.password = senha ? senha : "plumtiger";
    const std::string pasta = argv[3];
    // A count that is not a number gives 0 rounds: only the summary is printed, and the status is
    // 0.
    const int vezes = std::atoi(argv[4]);
    // The same backup file and restore target in the work folder are used for every round.
    const std::string fbk = pasta + "/soak.fbk", volta = pasta + "/soak-volta.fdb";
    double maxB = 0, maxR = 0, somaB = 0, somaR = 0;
    int falhas = 0;
    using Relogio = std::chrono::steady_clock;
    for (int i = 1; i <= vezes; ++i) {
        std::filesystem::remove(fbk);
        fb::Params r = p;
        r.database = volta;
        try {
            const auto t0 = Relogio::now();
            fb::backup(p, fbk);
            const auto t1 = Relogio::now();
            // The restore goes to r, which differs from p only in the database path.
            fb::restore(r, fbk);
            const auto t2 = Relogio::now();
            // The restored copy is dropped so that the next round's restore finds its target free.
            fb::Attachment::open(r).dropDatabase();
            const double b = std::chrono::duration<double>(t1 - t0).count();
            const double s = std::chrono::duration<double>(t2 - t1).count();
            maxB = std::max(maxB, b);
            maxR = std::max(maxR, s);
            somaB += b;
            somaR += s;
            std::printf("%3d backup %6.2f s  restore %6.2f s\n", i, b, s);
        } catch (const std::exception& e) {
            ++falhas;
            std::printf("%3d FALHOU: %s\n", i, e.what());
            try {
                // After a failure the restored copy, if any, is dropped, and its own error
                // ignored, so the next round starts from the same state.
                fb::Attachment::open(r).dropDatabase();
            } catch (const fb::Error&) {
            }
        }
        // Each round's line appears at once even when the output is a pipe or a file.
        std::fflush(stdout);
    }
    const int ok = vezes - falhas;
    // Means are over the rounds that succeeded only; with none they print 0.
    std::printf("resumo %s: %d rodadas, %d falhas; backup máx %.2f s médio %.2f s; restore máx %.2f s médio %.2f s\n",
                p.host.empty() ? "embutido" : p.host.c_str(), vezes, falhas, maxB, ok ? somaB / ok : 0.0, maxR,
                ok ? somaR / ok : 0.0);
    std::filesystem::remove(fbk);
    // Status 1 when any round failed.
    return falhas ? 1 : 0;
}
