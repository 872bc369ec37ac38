// The machine's Firebird frozen by a mutex that a killed process left held,
// and the end of a finished program whatever the libraries do at exit: the
// program as a separate process. Every embedded process here has a lock
// folder of its own (FIREBIRD_LOCK), so nothing can freeze the machine's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/serie.h"
#include "tests/support/harness.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

std::string conteudo(const std::string& f) {
    std::ifstream i(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(i), {}};
}

std::string pastaNova(const std::string& nome) {
    std::string modelo = testdb::scratchDir() + "/" + nome + "-XXXXXX";
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
    return modelo;
}

// A thread id that no longer exists: a child that has ended and been reaped.
std::int32_t tidMorto() {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(0);
    ::waitpid(p, nullptr, 0);
    return p;
}

// An embedded program attached to a database of its own in the lock folder
// `pasta` (isql-fb, reading from a pipe this side keeps open): it keeps the
// folder's shared files open, as a server of this machine keeps /tmp/firebird's.
class Segura {
public:
    Segura(const std::string& pasta, const std::string& banco) {
        int tubo[2];
        if (::pipe(tubo) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(tubo[0], 0);
            ::close(tubo[1]);
            const int nada = ::open("/dev/null", O_WRONLY);
            ::dup2(nada, 1);
            ::dup2(nada, 2);
            ::setenv("FIREBIRD_LOCK", pasta.c_str(), 1);
            ::execlp("isql-fb", "isql-fb", "-q", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(tubo[0]);
        escrita_ = tubo[1];
        const std::string sql = "create database '" + banco + "' user 'SYSDBA';\n";
        [[maybe_unused]] const ssize_t n = ::write(escrita_, sql.data(), sql.size());
    }
    // Killed outright: its lock folder is its own, and its exit would wait on the held mutex.
    ~Segura() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (escrita_ >= 0) ::close(escrita_);
    }
    // Until `arquivo` appears (false: it did not within 60 s, or the program ended).
    bool espera(const std::string& arquivo) {
        for (int i = 0; i < 600; ++i) {
            if (fs::exists(arquivo)) return true;
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int escrita_ = -1;
};

// The mutex at offset 16 of a shared file marked as locked by `dono`, as a
// process killed while it held it leaves it (lock word, then the owner's
// thread id as the mutex's third int).
void marcaPresa(const std::string& arquivo, std::int32_t dono) {
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << arquivo;
    const std::int32_t um = 1;
    EXPECT_EQ(::pwrite(fd, &um, 4, 16), 4);
    EXPECT_EQ(::pwrite(fd, &dono, 4, 24), 4);
    ::close(fd);
}

// Today every embedded attachment in such a folder waits for ever, deaf to
// SIGTERM. A run, --estado and a rehearsal on the embedded engine stop within
// the limit with the message naming the file, exit 1, and the database's
// file is left byte for byte as it was.
TEST(FirebirdTravado, EmbeddedRunStopsWithTheMessageAndChangesNothing) {
    const std::string serie = fb::serieFirebird();
    if (::access("/usr/bin/isql-fb", X_OK) != 0)
        GTEST_SKIP() << "isql-fb (firebird" << serie << "-utils) is not installed";
    const std::string travas = pastaNova("travas");
    // The trace configuration's shared file: fb12_trace for Firebird 3's
    // engine, fb13_trace for Firebird 4's.
    const std::string trace = travas + (serie == "3.0" ? "/fb12_trace" : "/fb13_trace");
    Segura segura(travas, pastaNova("segura") + "/segura.fdb");
    ASSERT_TRUE(segura.espera(trace)) << "the holder did not start the engine";
    marcaPresa(trace, tidMorto());

    testdb::Harness h("travado", false);
    const std::string banco = h.dir + "embutido.fdb";
    fs::copy_file(testdb::baselineTemplate(), banco, fs::copy_options::overwrite_existing);
    std::ofstream(h.dir + "ToRv.ini", std::ios::trunc)
        << "[DATABASE]\nDIRETORIO=" << banco << "\nSERVIDOR=\nSENHA=" << testdb::serverParams("").password << "\n";
    const std::string antes = conteudo(banco);
    const std::string qxAntes = conteudo(h.dir + "QXPLENUC.FDB");

    const std::vector<std::vector<std::string>> formas = {
        {"--console", "--dir", h.dir, "--fluxo", "0", "--forcar"},
        {"--console", "--estado", "--dir", h.dir},
        {"--console", "--ensaio", "--dir", h.dir},
    };
    for (const auto& args : formas) {
        SCOPED_TRACE(args[1]);
        testdb::Fundo p(h.dir, args, {"FIREBIRD_LOCK=" + travas});
        const auto st = p.esperaPor(60);
        ASSERT_TRUE(st.has_value()) << "still running after 60 s\n" << p.saida() << p.erros();
        EXPECT_EQ(*st, 1) << p.saida() << p.erros();
        const std::string erros = p.erros();
        EXPECT_TRUE(contem(erros, "o arquivo " + trace + " tem uma trava")) << erros;
        EXPECT_TRUE(contem(erros, "um processo que já terminou")) << erros;
        EXPECT_TRUE(contem(erros, "inclusive o servidor")) << erros;
        EXPECT_TRUE(contem(erros, "Nada foi alterado.")) << erros;
        EXPECT_FALSE(contem(erros, "Verificando")) << "the message stands on its own\n" << erros;
        EXPECT_TRUE(conteudo(banco) == antes) << "the database's file changed";
        EXPECT_TRUE(conteudo(h.dir + "QXPLENUC.FDB") == qxAntes) << "the security database's file changed";
        for (const char* resto : {".cvtorv-copia", ".cvtorv-troca"}) EXPECT_FALSE(fs::exists(banco + resto)) << resto;
    }
    fs::remove_all(travas);
}

// Once a run has said how it ended, the process ends with its status, even
// when a library's exit handler never returns (here one preloaded for it):
// --estado, a whole upgrade to version 45, and the window closed at once.
TEST(FimDoPrograma, FinishedProgramEndsWhateverTheExitHandlersDo) {
    const std::string preload = std::string("LD_PRELOAD=") + SAIDA_ETERNA;
    testdb::Harness h("fim_eterno");
    {
        testdb::Fundo p(h.dir, {"--console", "--estado", "--dir", h.dir}, {preload});
        const auto st = p.esperaPor(20);
        ASSERT_TRUE(st.has_value()) << "--estado still running after 20 s\n" << p.saida() << p.erros();
        EXPECT_EQ(*st, 0) << p.saida() << p.erros();
        EXPECT_TRUE(contem(p.saida(), "Versão gravada: 0")) << p.saida();
    }
    {
        testdb::Fundo p(h.dir, {"--console", "--dir", h.dir, "--fluxo", "0", "--forcar"}, {preload});
        // The upgrade itself takes what it takes; its end is what is bounded.
        const auto limite = Relogio::now() + std::chrono::minutes(10);
        while (!contem(p.saida(), "Resumo:") && Relogio::now() < limite && p.pid > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(contem(p.saida(), "Resumo:")) << p.saida() << p.erros();
        const auto st = p.esperaPor(20);
        ASSERT_TRUE(st.has_value()) << "the upgrade said how it ended but was still running 20 s later\n"
                                    << p.saida() << p.erros();
        EXPECT_NE(*st, 1) << p.saida() << p.erros();
        EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
    }
    {
        const std::string casa = pastaNova("fim_janela");
        testdb::Fundo p(h.dir, {"--dir", h.dir},
                        {preload, "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + casa + "/config",
                         "XDG_STATE_HOME=" + casa + "/estado"});
        // Up once it has remembered its folder; then closed at once.
        for (int i = 0; i < 600 && !fs::exists(casa + "/config/cvtorv/pasta"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(fs::exists(casa + "/config/cvtorv/pasta")) << p.saida() << p.erros();
        ::kill(p.pid, SIGTERM);
        const auto st = p.esperaPor(20);
        ASSERT_TRUE(st.has_value()) << "the window still running 20 s after it was closed\n" << p.erros();
        EXPECT_EQ(*st, 0) << p.erros();
    }
}

}  // namespace
