// Installed from the package: the folder found from --dir, the executable's
// folder or the one the window remembered; the window opened by --dir; the
// command line's errors; the manual pages against --help; a missing embedded
// engine. The program runs as a process with a private XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <firebird/Interface.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using testdb::Saida;

std::string le(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A private user: XDG_CONFIG_HOME and XDG_STATE_HOME of its own.
struct Usuario {
    explicit Usuario(const std::string& nome) : casa(testdb::scratchDir() + "/usuario-" + nome + "/") {
        fs::remove_all(casa);
        fs::create_directories(casa);
    }
    std::string casa;
    std::string env() const {
        return "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + casa + "config XDG_STATE_HOME=" + casa +
               "estado ";
    }
    std::string lembrada() const { return le(casa + "config/cvtorv/pasta"); }
};

Saida roda(const Usuario& u, const std::string& args) {
    return testdb::rodaComando("cd / && " + u.env() + CVTORV_EXE + " " + args);
}

// The window on the offscreen platform, started with `args`: it must stay up
// (a console run would end by itself) until it has remembered its folder;
// then SIGTERM closes it. Returns its exit status and standard output.
Saida janela(const Usuario& u, const std::string& args) {
    const std::string saida = u.casa + "janela.out";
    const std::string lembranca = u.casa + "config/cvtorv/pasta";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", (u.casa + "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (u.casa + "estado").c_str(), 1);
        const int fd = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        const int nada = ::open("/dev/null", O_RDONLY);
        ::dup2(nada, 0);
        ::execl("/bin/sh", "sh", "-c", (std::string("exec ") + CVTORV_EXE + " " + args).c_str(), nullptr);
        ::_exit(127);
    }
    Saida s{-1, {}, {}};
    int st = 0;
    bool terminou = false;
    // Bounded: a window that never remembers its folder fails the test, it does not hang it.
    for (int i = 0; i < 600 && !fs::exists(lembranca); ++i) {
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            terminou = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!terminou) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &st, 0);
        s.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    } else {
        s.status = -2;  // ended by itself: not a window
    }
    s.out = le(saida);
    return s;
}

TEST(Pasta, WindowStartedWithDirOpensAndRemembersItThenTheConsoleWorksThere) {
    Usuario u("janela");
    testdb::Harness h("pastajanela", false);
    h.writeIni(testdb::pequeno("pastajaneladb", 44));
    ASSERT_FALSE(fs::exists(fs::path(CVTORV_EXE).parent_path() / "ToRv.ini"))
        << "the program's folder must not hold ToRv.ini";

    for (const std::string& forma : std::vector<std::string>{"--dir " + h.dir, "--dir=" + h.dir}) {
        SCOPED_TRACE(forma);
        fs::remove_all(u.casa + "config");
        const Saida w = janela(u, forma);
        EXPECT_EQ(w.status, 0) << "the window, closed by SIGTERM; -2: the program ended by itself" << w.out;
        EXPECT_EQ(w.out, "") << "nothing ran on the console";
        EXPECT_EQ(u.lembrada(), h.dir + "\n");
        EXPECT_FALSE(fs::exists(h.dir + "ToRv.log")) << "opening the window runs nothing";
    }

    // The console, without --dir and with no ToRv.ini beside the program, works on the window's folder.
    const Saida c = roda(u, "--console --fluxo 0");
    EXPECT_EQ(c.status, 3) << c.out << c.err;  // the tiny database's steps fail as alerts
    EXPECT_NE(c.out.find("Pasta do TORV: " + h.dir), std::string::npos) << c.out;
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
    EXPECT_TRUE(fs::exists(h.dir + "ToRv.log"));
}

TEST(Pasta, ConsoleWithoutAFolderSaysWhereItLookedAndHowToGiveOne) {
    Usuario u("semPasta");
    const Saida s = roda(u, "--console --fluxo 0");
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("Pasta do TORV não encontrada"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find(fs::path(CVTORV_EXE).parent_path().string() + "/"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find(u.casa + "config/cvtorv/pasta"), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("--dir PASTA"), std::string::npos) << s.err;
    EXPECT_FALSE(fs::exists(u.casa + "config")) << "the console remembers nothing";
}

TEST(Pasta, CommandLineErrorsExitTwoInPortuguese) {
    Usuario u("opcoes");
    testdb::Harness h("pastaopcoes", false);
    h.writeIni(testdb::pequeno("pastaopcoesdb", 45));
    struct Caso {
        std::string args;
        int status;
        std::string texto;  // on standard error for 2, on standard output otherwise
    };
    const std::vector<Caso> casos = {
        {"--console --bogus", 2, "opção desconhecida: --bogus"},
        {"-x", 2, "opção desconhecida: -x"},
        {"--console --dir", 2, "falta o valor de --dir"},
        {"--console --dir " + h.dir + " --fluxo", 2, "falta o valor de --fluxo"},
        {"--console=sim", 2, "--console não aceita valor"},
        {"--console --dir= ", 2, "--dir espera o nome de uma pasta"},
        {"--console sobra", 2, "argumento inesperado: sobra"},
        {"--console --fluxo 7", 2, "--fluxo espera 0, 1, 2 ou 3"},
        {"--console --versao 46", 2, "--versao espera um número de 0 a 45"},
        // Both forms of a value, and a console option that selects the console by itself.
        {"--console --estado --dir " + h.dir, 0, "Versão gravada: 45"},
        {"--estado --dir=" + h.dir, 0, "Versão gravada: 45"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args);
        const Saida s = roda(u, c.args);
        EXPECT_EQ(s.status, c.status) << s.out << s.err;
        EXPECT_NE((c.status == 2 ? s.err : s.out).find(c.texto), std::string::npos) << s.out << s.err;
        if (c.status == 2) {
            EXPECT_NE(s.err.find("uso: cvtorv"), std::string::npos) << s.err;
        }
    }
}

// Every option --help lists is in both manual pages and in the manual's page on
// the console, every ToRv.ini key of the manual's settings table is in both
// manual pages, and so is every exit status of the console's table.
TEST(Pasta, ManualPagesCoverEveryOptionOfHelpAndEveryKeyOfToRvIni) {
    const Saida help = testdb::roda("--help");
    ASSERT_EQ(help.status, 0);
    std::set<std::string> opcoes;
    const std::regex opcao("--([a-z][a-z-]*)");
    for (std::sregex_iterator i(help.out.begin(), help.out.end(), opcao), fim; i != fim; ++i) opcoes.insert((*i)[1]);
    ASSERT_GE(opcoes.size(), 8u) << help.out;

    std::set<std::string> chaves;
    const std::string ajustes = le(std::string(CVTORV_FONTE) + "/docs/configuracao.md");
    const std::regex chave("\\n\\| `([A-Z_]+)` \\|");
    for (std::sregex_iterator i(ajustes.begin(), ajustes.end(), chave), fim; i != fim; ++i) chaves.insert((*i)[1]);
    ASSERT_TRUE(chaves.count("DIRETORIO") && chaves.count("ESPERA_BLOQUEIO")) << "the settings table of the manual";

    const std::string console = le(std::string(CVTORV_FONTE) + "/docs/console.md");
    for (const auto& o : opcoes) EXPECT_NE(console.find("--" + o), std::string::npos) << "docs/console.md: --" << o;
    std::set<std::string> saidas;
    const std::regex saida("\\n\\| ([0-9]) \\|");
    for (std::sregex_iterator i(console.begin(), console.end(), saida), fim; i != fim; ++i) saidas.insert((*i)[1]);
    ASSERT_TRUE(saidas.count("0") && saidas.count("4")) << "the exit status table of docs/console.md";

    for (const char* idioma : {"pt_BR", "en"}) {
        SCOPED_TRACE(idioma);
        const std::string manual = le(std::string(CVTORV_MANUAIS) + "/" + idioma + "/cvtorv.1");
        ASSERT_FALSE(manual.empty());
        for (const auto& o : opcoes) EXPECT_NE(manual.find("\\-\\-" + o), std::string::npos) << "--" << o;
        for (const auto& k : chaves) EXPECT_NE(manual.find("\n.B " + k + "\n"), std::string::npos) << k;
        for (const auto& s : saidas)  // every exit status
            EXPECT_NE(manual.find("\n.TP\n.B " + s + "\n"), std::string::npos) << s;
    }
}

// The client library's series ("3.0", "4.0") and its embedded engine:
// Engine12 for Firebird 3, Engine13 for Firebird 4.
unsigned versaoCliente() { return Firebird::fb_get_master_interface()->getUtilInterface()->getClientVersion(); }
std::string serieCliente() {
    return std::to_string(versaoCliente() >> 8) + "." + std::to_string(versaoCliente() & 0xFF);
}
std::string motorCliente() { return (versaoCliente() >> 8) == 3 ? "Engine12" : "Engine13"; }

// Firebird's root folder for the program (FIREBIRD): a copy of the real
// one's settings and character sets (the engine loads those only from real
// files), its plugins folder itself; when `semMotor`, plugins.conf sends
// the embedded engine to a module that does not exist, as when the package
// that holds it is not installed.
std::string raizFirebird(const std::string& nome, bool semMotor) {
    const fs::path raiz = testdb::scratchDir() + "/" + nome;
    fs::remove_all(raiz);
    fs::create_directories(raiz / "intl");
    const fs::path real = Firebird::fb_get_master_interface()->getConfigManager()->getRootDirectory();
    for (const char* f : {"firebird.conf", "firebird.msg", "databases.conf", "plugins.conf"})
        fs::copy_file(real / f, raiz / f);
    for (const auto& e : fs::directory_iterator(real / "intl"))
        fs::copy_file(e.path(), raiz / "intl" / e.path().filename());
    fs::create_directory_symlink(fs::canonical(real / "plugins"), raiz / "plugins");
    if (semMotor)
        std::ofstream(raiz / "plugins.conf", std::ios::app)
            << "\nPlugin = " << motorCliente() << " {\n\tModule = $(dir_plugins)/lib" << motorCliente()
            << "-nao-instalado\n}\n";
    return raiz.string();
}

TEST(Pasta, MissingEmbeddedEngineIsNamedWithItsPackage) {
    struct Caso {
        const char* nome;
        bool semMotor;
    };
    for (const Caso c : {Caso{"comMotor", false}, Caso{"semMotor", true}}) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h(std::string("motor") + c.nome, false);
        const std::string alvo = h.dir + "TORV.FDB";
        fs::copy_file(testdb::pequeno(std::string("motordb") + c.nome, 45), alvo);
        std::ofstream(h.dir + "ToRv.ini", std::ios::trunc) << "[DATABASE]\nDIRETORIO=" << alvo << "\nSERVIDOR=\n";
        const std::string raiz = raizFirebird(std::string("raiz") + c.nome, c.semMotor);
        const Saida s =
            testdb::rodaComando("cd / && FIREBIRD=" + raiz + " " + CVTORV_EXE + " --console --fluxo 0 --dir " + h.dir);
        if (!c.semMotor) {
            // The same root with the engine: the embedded run works.
            EXPECT_EQ(s.status, 0) << s.out << s.err;
            EXPECT_NE(s.out.find("SISTEMA JÁ FOI CONVERTIDO!"), std::string::npos) << s.out;
            continue;
        }
        EXPECT_EQ(s.status, 1) << s.out << s.err;
        EXPECT_NE(s.err.find("motor embutido do Firebird"), std::string::npos) << s.err;
        EXPECT_NE(s.err.find("firebird" + serieCliente() + "-server-core"), std::string::npos) << s.err;
        EXPECT_EQ(s.err.find("network"), std::string::npos) << s.err;
    }
}

TEST(Pasta, LogGoesToTheStateFolderWhenToRvIniIsInAFolderTheUserCannotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user (nobody)";
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true") != 0)
        GTEST_SKIP() << "setpriv cannot switch to user nobody here";
    Usuario u("estado");
    fs::permissions(testdb::scratchDir(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(u.casa, fs::perms::all);
    testdb::Harness h("pastasoleitura", false);
    h.writeIni(testdb::pequeno("pastasoleituradb", 45));
    fs::permissions(h.dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(h.dir + "ToRv.ini", fs::perms::others_read, fs::perm_options::add);

    const Saida s =
        testdb::rodaComando("cd / && " + u.env() + testdb::comoNobody() + " --console --fluxo 0 --dir " + h.dir);
    const std::string log = u.casa + "estado/cvtorv/ToRv.log";
    EXPECT_NE(s.out.find("Registro da execução em " + log), std::string::npos) << s.out << s.err;
    EXPECT_NE(le(log).find("=== início da execução"), std::string::npos);
    EXPECT_FALSE(fs::exists(h.dir + "ToRv.log"));
}

}  // namespace
