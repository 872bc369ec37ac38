#include "cli/console.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "engine/conexoes.h"
#include "engine/conversao.h"
#include "engine/interrupcao.h"

namespace cli {

namespace {

const char* kUso =
    "uso: cvtorv --console [--dir PASTA] [--fluxo N]\n"
    "  Cria (se faltar) e converte o banco de dados nomeado em ToRv.ini, como um clique em \"Executar\".\n"
    "  --dir PASTA  pasta de ToRv.ini, QXPLENUC.FDB e DESLIGA_TORV.QX (padrão: a do programa)\n"
    "  --fluxo N    resposta à pergunta do fluxo pré-cadastrado: 0 (nenhum), 1, 2 ou 3\n"
    "               (sem ela, a pergunta é feita num terminal e respondida 0 fora dele)\n"
    "Saída: 0 concluído sem alertas, 3 concluído com alertas, 1 erro, 2 uso incorreto.\n";

std::string paraTela(std::string t) {
    for (auto& c : t)
        if (c == '\r') c = '\n';
    return t;
}

class ConsoleUi : public engine::RunUi {
public:
    int fluxo = -1;  // -1: ask on a terminal
    int linhas = 0;

    void status(const std::string& t) override { std::cout << t << std::endl; }
    void progressMax(double) override {}
    void progressPos(double) override {}
    void echo(const std::string& t) override {
        for (char c : t)
            if (c == '\n') ++linhas;
    }
    int echoLineCount() const override { return linhas; }
    void processEvents() override {}
    bool mensagem(const std::string& titulo, const std::string& texto, int) override {
        std::cout << (titulo.empty() ? "ToRV" : titulo) << ": " << paraTela(texto) << std::endl;
        return true;
    }
    int escolheFluxo() override {
        if (fluxo >= 0) return fluxo;
        if (!::isatty(0)) return 0;
        for (;;) {
            std::cout << "DESEJA INSERIR UM FLUXO PRÉ-CADASTRADO? (0 = Não, 1 = Fluxo 1, 2 = Fluxo 2, 3 = Fluxo 3): "
                      << std::flush;
            std::string r;
            if (!std::getline(std::cin, r)) return 0;
            if (r == "0" || r == "1" || r == "2" || r == "3") return r[0] - '0';
        }
    }
    void escondeAlertas() override {}
    void mostraAlertas(const std::vector<std::string>& l) override { alertas = l; }
    std::vector<std::string> alertas;
};

}  // namespace

std::string dirExecutavel(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0);
    return exe.parent_path().string() + "/";
}

int console(int argc, char** argv) {
    ConsoleUi ui;
    std::string dir = dirExecutavel(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUso;
            return 0;
        } else if (a == "--console") {
        } else if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
            if (dir.empty() || dir.back() != '/') dir += '/';
        } else if (a == "--fluxo" && i + 1 < argc) {
            const std::string n = argv[++i];
            if (n.size() != 1 || n[0] < '0' || n[0] > '3') {
                std::cerr << "cvtorv: --fluxo espera 0, 1, 2 ou 3\n" << kUso;
                return 2;
            }
            ui.fluxo = n[0] - '0';
        } else {
            std::cerr << "cvtorv: opção desconhecida: " << a << "\n" << kUso;
            return 2;
        }
    }

    // SIGINT, SIGTERM and SIGHUP end the run cleanly (see the engine).
    engine::instalaInterrupcao();
    engine::DataModule1 dm(dir);
    engine::Conversao conv(ui, dm);
    try {
        conv.btnExecClick();
    } catch (const engine::Interrompida& e) {
        // the status line said it already
        return 1;
    } catch (const std::exception& e) {
        for (const auto& l : ui.alertas) std::cout << l << "\n";
        std::cout << std::flush;
        std::cerr << "cvtorv: " << e.what() << std::endl;
        return 1;
    }
    if (!ui.alertas.empty()) {
        for (const auto& l : ui.alertas) std::cout << l << "\n";
        std::cout << std::flush;
        return 3;
    }
    return 0;
}

}  // namespace cli
