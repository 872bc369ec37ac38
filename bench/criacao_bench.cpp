// Times creating a database and running the built-in baseline script with
// the program's own code, on the embedded engine.
// Usage: bench_criacao /path/new.fdb      (prints seconds)
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "baseline/criacao.h"
#include "engine/execucao/conexoes.h"

namespace {
class NoUi : public baseline::Andamento {
    int n = 0;
    void progressMax(double) override {}
    void progressPos(double) override {}
    void echo(const std::string&) override { ++n; }
    int echoLineCount() const override { return n; }
    void processEvents() override {}
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s /path/new.fdb\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::remove(argv[1], ec);
    fb::Params p;
    p.database = argv[1];  // no host: embedded engine
    p.password = engine::Credenciais::defaultSenha();
    NoUi ui;
    const auto t0 = std::chrono::steady_clock::now();
    try {
        baseline::criaBanco(p, ui);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    std::printf("%.3f\n", d.count());
    return 0;
}
