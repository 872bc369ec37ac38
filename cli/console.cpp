// The console's run: the folder found, one press of "Executar", its exit status.
#include "cli/console.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>

#include "engine/ajustes/conexoes.h"
#include "engine/ajustes/pasta_torv.h"
#include "engine/conferencia/pontos.h"
#include "engine/execucao/conversao.h"
#include "engine/execucao/interrupcao.h"
#include "engine/modos/ensaio.h"
#include "engine/modos/restauracao.h"
#include "steps/catalogue.h"

namespace cli {

namespace {

// One decimal: 12.345 gives "12.3 s".
std::string duracao(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f s", s);
    return b;
}

// Each carriage return becomes a line end, so a terminal shows the text's line breaks instead of
// overwriting the line; a CR LF gives two line ends.
std::string paraTela(std::string t) {
    for (auto& c : t)
        if (c == '\r') c = '\n';
    return t;
}

// Answers the engine's questions from the command-line options instead of dialogs, and gathers the
// counters and alerts that the final summary prints.
class ConsoleUi : public engine::RunUi {
public:
    int fluxo = -1;  // -1: ask on a terminal
    // Line feeds seen in echoed statements; echoLineCount returns it to move the creation's
    // progress.
    int linhas = 0;
    int aplicados = 0;
    // Whether standard output is a terminal, which decides between in-place lines with escape
    // codes and plain lines.
    bool terminal = ::isatty(1) == 1;
    bool semRegistro = false;
    const std::chrono::steady_clock::time_point inicio = std::chrono::steady_clock::now();

    double decorrido() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    }
    // A progress line updated in place on a terminal ends before anything else is written.
    bool linhaAberta = false;
    void fechaLinha() {
        if (!linhaAberta) return;
        std::cout << "\n";
        linhaAberta = false;
    }
    void andamentoPasso(const engine::AndamentoPasso& a) override {
        // A pipe or a file gets one plain line per report.
        if (terminal) {
            // Carriage return plus erase-to-end-of-line, so each report overwrites the one before.
            std::cout << "\r\033[K" << engine::descreve(a) << std::flush;
            linhaAberta = true;
        } else {
            std::cout << engine::descreve(a) << std::endl;
        }
    }
    void passoAplicado(int passo, int feitos, int total, double segundos) override {
        fechaLinha();
        aplicados = feitos;
        // On a terminal the counter stands out; a pipe or a file gets plain text.
        const std::string conta = "[" + std::to_string(feitos) + "/" + std::to_string(total) + "]";
        std::cout << (terminal ? "\033[1m" + conta + "\033[0m" : conta) << " passo " << passo << " aplicado em "
                  << duracao(segundos) << "; decorrido " << duracao(decorrido()) << std::endl;
    }
    void avisoRegistro(const std::string& texto) override {
        fechaLinha();
        // Makes the summary add "(não gravado)" after the log path.
        semRegistro = true;
        std::cerr << "cvtorv: " << texto << std::endl;
    }
    void registroFora(const std::string& caminho) override {
        std::cout << "Registro da execução em " << caminho << " (a pasta de ToRv.ini não pode ser gravada)"
                  << std::endl;
    }
    int contaAlertas() const {
        int n = 0;
        // Only alerts that begin with "Ver. Atualizada: " are counted.
        for (const auto& l : alertas)
            if (l.rfind("Ver. Atualizada: ", 0) == 0) ++n;
        return n;
    }
    void resumo(const std::string& log) {
        fechaLinha();
        std::cout << "Resumo: " << aplicados << (aplicados == 1 ? " passo aplicado, " : " passos aplicados, ")
                  << contaAlertas() << (contaAlertas() == 1 ? " alerta, " : " alertas, ")
                  << (esquemaConferido ? "esquema conferido, " : "") << duracao(decorrido())
                  << (foraDeUsoS ? ", fora de uso " + duracao(*foraDeUsoS) : std::string())
                  << (log.empty() ? std::string("; sem registro") : "; registro: " + log)
                  << (semRegistro ? " (não gravado)" : "") << std::endl;
    }

    bool esquemaConferido = false;
    std::optional<double> foraDeUsoS;  // production out of use, when the run took it out
    void foraDeUso(double s) override { foraDeUsoS = s; }
    void status(const std::string& t) override {
        // The engine's own text for a checked schema is recognised here so that the summary can
        // say so.
        if (t == engine::conferencia::esquemaConferido()) esquemaConferido = true;
        fechaLinha();
        std::cout << t << std::endl;
    }
    void progressMax(double) override {}
    void progressPos(double) override {}
    void echo(const std::string& t) override {
        // Statements are not printed; only their lines are counted.
        for (char c : t)
            if (c == '\n') ++linhas;
    }
    int echoLineCount() const override { return linhas; }
    void processEvents() override {}
    bool mensagem(const std::string& titulo, const std::string& texto, int) override {
        fechaLinha();
        std::cout << (titulo.empty() ? "ToRV" : titulo) << ": " << paraTela(texto) << std::endl;
        // Printed and always taken as accepted, whatever the third argument asks.
        return true;
    }
    // An option given on the command line wins; without one, and with standard input not a
    // terminal, or at end of input, the answer is 0. A terminal is asked until it answers 0 to 3.
    int escolheFluxo() override {
        if (fluxo >= 0) return fluxo;
        if (!::isatty(0)) return 0;
        fechaLinha();
        for (;;) {
            std::cout << "DESEJA INSERIR UM FLUXO PRÉ-CADASTRADO? (0 = Não, 1 = Fluxo 1, 2 = Fluxo 2, 3 = Fluxo 3): "
                      << std::flush;
            std::string r;
            if (!std::getline(std::cin, r)) return 0;
            // "2" gives 2.
            if (r == "0" || r == "1" || r == "2" || r == "3") return r[0] - '0';
        }
    }
    std::optional<int> versao;
    bool forcar = false;
    bool confirma(engine::Pergunta p, const std::string& texto) override {
        using engine::Pergunta;
        fechaLinha();
        // Other attachments are accepted only with --forcar.
        if (p == Pergunta::OutrasConexoes) {
            std::cout << paraTela(texto) << (forcar ? " Sim (--forcar)" : " Não (sem --forcar)") << std::endl;
            return forcar;
        }
        // An inferred version is always declined here; the version is given with --versao through
        // versaoInformada.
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
    void mostraAlertas(const std::vector<std::string>& l) override {
        fechaLinha();
        // Kept for console() to print at the end of the run.
        alertas = l;
    }
    std::vector<std::string> alertas;
};

}  // namespace

// A name given on the command line, from the folder the program was started in.
static std::string absoluto(const std::string& nome) {
    std::error_code ec;
    const auto a = std::filesystem::absolute(nome, ec);
    // When the path cannot be made absolute, the name is returned as given.
    return ec ? nome : a.string();
}

std::string dirExecutavel(const char* argv0) {
    std::error_code ec;
    // /proc/self/exe gives the program's own path even when it was started through PATH or a link;
    // otherwise argv[0] is taken from the current folder.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0);
    // The folder always ends with a slash.
    return exe.parent_path().string() + "/";
}

int console(const Opcoes& o, const std::string& dirExe) {
    ConsoleUi ui;
    if (o.fluxo) ui.fluxo = *o.fluxo;
    ui.versao = o.versao;
    ui.forcar = o.forcar;
    const engine::PastaTorv pasta = engine::achaPasta(o.dir, dirExe);
    // An empty folder means none was found; semPasta says why.
    if (pasta.dir.empty()) {
        std::cerr << "cvtorv: " << engine::semPasta(pasta) << std::endl;
        return 1;
    }
    const std::string& dir = pasta.dir;
    // --dir names the folder of ToRv.ini, never the file itself.
    if (pasta.origem == engine::PastaTorv::Origem::Opcao) {
        std::error_code ec;
        // The folder ends with a separator: without it the named path itself is tested, so
        // "/srv/torv/" is tested as "/srv/torv"; a lone "/" stays as it is.
        const std::string dado = dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir;
        if (std::filesystem::exists(dado, ec) && !std::filesystem::is_directory(dado, ec)) {
            std::cerr << "cvtorv: --dir " << *o.dir << " nomeia um arquivo, não uma pasta: informe a pasta que "
                      << "contém ToRv.ini e QXPLENUC.FDB (--dir " << std::filesystem::path(dado).parent_path().string()
                      << ") e execute novamente." << std::endl;
            return 1;
        }
        if (!std::filesystem::exists(dado, ec)) {
            std::cerr << "cvtorv: --dir " << *o.dir << ": a pasta " << dado
                      << " não existe; informe a pasta que contém ToRv.ini e QXPLENUC.FDB e execute novamente."
                      << std::endl;
            return 1;
        }
    }
    if (pasta.origem == engine::PastaTorv::Origem::Lembrada)
        std::cout << "Pasta do TORV: " << dir << " (a última usada na janela)" << std::endl;
    const bool ensaio = o.ensaio;
    const bool verEstado = o.estado;
    const bool restaurar = o.restaurar;

    // SIGINT, SIGTERM and SIGHUP end the run cleanly (see the engine).
    engine::instalaInterrupcao();
    engine::DataModule1 dm(dir);
    engine::Conversao conv(ui, dm);
    // State and checking runs return their own status without a conversion.
    if (verEstado) return estado(ui, dm);
    if (o.verificar) return verificar(ui, dm);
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
            // The --sql name is made absolute from the start folder before the run.
            const auto r = engine::ensaio(dir, ui, o.sql ? absoluto(*o.sql) : std::string());
            std::cout << "Ensaio concluído em " << std::fixed << std::setprecision(1) << r.segundos
                      << " s; o banco de produção não foi alterado." << std::endl;
            if (r.arquivos)
                std::cout << "Roteiro do ensaio: " << r.arquivos->roteiro << " (QXPLENUC.FDB: " << r.arquivos->senhas
                          << "); resumo: " << r.arquivos->resumo << std::endl;
        } else {
            conv.btnExecClick();
            // Set when a question was declined.
            if (conv.cancelamento()) {
                // Declined at a question: nothing was changed.
                std::cerr << *conv.cancelamento() << std::endl;
                ui.resumo(conv.registro.caminho());
                return 1;
            }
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
    // Exit status: 0 for a clean run, 1 for a failure, interruption or declined question, 3 for a
    // run that finished with alerts.
    if (!ui.alertas.empty()) {
        for (const auto& l : ui.alertas) std::cout << paraTela(l) << "\n";
        ui.resumo(conv.registro.caminho());
        return 3;
    }
    ui.resumo(conv.registro.caminho());
    return 0;
}

}  // namespace cli
