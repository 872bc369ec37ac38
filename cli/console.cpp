#include "cli/console.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>

#include "engine/conexoes.h"
#include "engine/conversao.h"
#include "engine/ensaio.h"
#include "engine/interrupcao.h"
#include "engine/restauracao.h"
#include "steps/catalogue.h"

namespace cli {

namespace {

const char* kUso =
    "uso: cvtorv --console [--dir PASTA] [--fluxo N] [--versao N] [--forcar] [--ensaio]\n"
    "     cvtorv --console --estado [--dir PASTA]\n"
    "     cvtorv --console --restaurar [--dir PASTA] [--forcar]\n"
    "     cvtorv --version\n"
    "  Cria (se faltar) e converte o banco de dados nomeado em ToRv.ini, como um clique em \"Executar\".\n"
    "  --dir PASTA  pasta de ToRv.ini, ToRv.log, QXPLENUC.FDB e DESLIGA_TORV.QX (padrão: a do programa)\n"
    "  --fluxo N    resposta à pergunta do fluxo pré-cadastrado: 0 (nenhum), 1, 2 ou 3\n"
    "               (sem ela, a pergunta é feita num terminal e respondida 0 fora dele)\n"
    "  --estado     mostra o banco, o servidor, a versão gravada, os passos pendentes e as\n"
    "               outras conexões, sem alterar nada (saída 0, ou 1 se o banco não abrir)\n"
    "  --versao N   continua da versão N quando VER_CV está atrás do que o banco já tem\n"
    "               (N deve ser a versão que o banco indica)\n"
    "  --forcar     converte mesmo com outras conexões ao banco de dados\n"
    "  --ensaio     ensaia a conversão numa cópia do banco, que depois é apagada; o banco\n"
    "               de produção não é alterado\n"
    "  --restaurar  devolve o banco à versão anterior à última conversão (o arquivo .anterior\n"
    "               mais novo, ou a cópia .fbk mais nova); o banco substituído fica como .desfeito\n"
    "Saída: 0 concluído sem alertas, 3 concluído com alertas, 1 erro, 2 uso incorreto.\n";

std::string duracao(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f s", s);
    return b;
}

std::string paraTela(std::string t) {
    for (auto& c : t)
        if (c == '\r') c = '\n';
    return t;
}

class ConsoleUi : public engine::RunUi {
public:
    int fluxo = -1;  // -1: ask on a terminal
    int linhas = 0;
    int aplicados = 0;
    bool terminal = ::isatty(1) == 1;
    bool semRegistro = false;
    const std::chrono::steady_clock::time_point inicio = std::chrono::steady_clock::now();

    double decorrido() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    }
    void passoAplicado(int passo, int feitos, int total, double segundos) override {
        aplicados = feitos;
        // On a terminal the counter stands out; a pipe or a file gets plain text.
        const std::string conta = "[" + std::to_string(feitos) + "/" + std::to_string(total) + "]";
        std::cout << (terminal ? "\033[1m" + conta + "\033[0m" : conta) << " passo " << passo << " aplicado em "
                  << duracao(segundos) << "; decorrido " << duracao(decorrido()) << std::endl;
    }
    void avisoRegistro(const std::string& texto) override {
        semRegistro = true;
        std::cerr << "cvtorv: " << texto << std::endl;
    }
    int contaAlertas() const {
        int n = 0;
        for (const auto& l : alertas)
            if (l.rfind("Ver. Atualizada: ", 0) == 0) ++n;
        return n;
    }
    void resumo(const std::string& log) const {
        std::cout << "Resumo: " << aplicados << (aplicados == 1 ? " passo aplicado, " : " passos aplicados, ")
                  << contaAlertas() << (contaAlertas() == 1 ? " alerta, " : " alertas, ") << duracao(decorrido())
                  << (log.empty() ? std::string("; sem registro") : "; registro: " + log)
                  << (semRegistro ? " (não gravado)" : "") << std::endl;
    }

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
    std::optional<int> versao;
    bool forcar = false;
    bool confirma(engine::Pergunta p, const std::string& texto) override {
        using engine::Pergunta;
        if (p == Pergunta::OutrasConexoes) {
            std::cout << paraTela(texto) << (forcar ? " Sim (--forcar)" : " Não (sem --forcar)") << std::endl;
            return forcar;
        }
        if (p == Pergunta::VersaoInferida) {
            std::cout << paraTela(texto) << " Não (use --versao com a versão indicada)" << std::endl;
            return false;
        }
        // The refused rows are printed and the run goes on: the keys they would
        // break are kept and each becomes an alert.
        std::cout << "CVTORV: " << paraTela(texto) << std::endl;
        return true;
    }
    std::optional<int> versaoInformada() override { return versao; }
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
    bool ensaio = false;
    bool restaurar = false;
    std::string dir = dirExecutavel(argv[0]);
    bool verEstado = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUso;
            return 0;
        } else if (a == "--version") {
            std::cout << "cvtorv " CVTORV_VERSAO "\nversão do banco de dados: " << steps::kUltimaVersao << std::endl;
            return 0;
        } else if (a == "--estado") {
            verEstado = true;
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
        } else if (a == "--versao" && i + 1 < argc) {
            const std::string n = argv[++i];
            if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos) {
                std::cerr << "cvtorv: --versao espera um número de 0 a 45\n" << kUso;
                return 2;
            }
            ui.versao = std::stoi(n);
        } else if (a == "--forcar") {
            ui.forcar = true;
        } else if (a == "--ensaio") {
            ensaio = true;
        } else if (a == "--restaurar") {
            restaurar = true;
        } else {
            std::cerr << "cvtorv: opção desconhecida: " << a << "\n" << kUso;
            return 2;
        }
    }

    // SIGINT, SIGTERM and SIGHUP end the run cleanly (see the engine).
    engine::instalaInterrupcao();
    engine::DataModule1 dm(dir);
    engine::Conversao conv(ui, dm);
    if (verEstado) return estado(conv);
    if (restaurar) {
        try {
            engine::restaura(dir, ui);
        } catch (const std::exception& e) {
            std::cerr << "cvtorv: " << e.what() << std::endl;
            return 1;
        }
        return 0;
    }
    try {
        if (ensaio) {
            const auto r = engine::ensaio(dir, ui);
            std::cout << "Ensaio concluído em " << std::fixed << std::setprecision(1) << r.segundos
                      << " s; o banco de produção não foi alterado." << std::endl;
        } else {
            conv.btnExecClick();
        }
    } catch (const engine::Interrompida&) {
        // the status line said it already
        for (const auto& l : ui.alertas) std::cout << paraTela(l) << "\n";
        ui.resumo(conv.registro.caminho());
        return 1;
    } catch (const std::exception& e) {
        for (const auto& l : ui.alertas) std::cout << paraTela(l) << "\n";
        std::cout << std::flush;
        // The first line says what the run was doing; the server's text follows.
        std::cerr << e.what() << std::endl;
        ui.resumo(conv.registro.caminho());
        return 1;
    }
    if (!ui.alertas.empty()) {
        for (const auto& l : ui.alertas) std::cout << paraTela(l) << "\n";
        ui.resumo(conv.registro.caminho());
        return 3;
    }
    ui.resumo(conv.registro.caminho());
    return 0;
}

}  // namespace cli
