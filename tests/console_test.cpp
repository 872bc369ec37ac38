// The console front end, run as a separate process like a scripted install.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using testdb::roda;
using testdb::Saida;

std::string versao(const testdb::Harness& h) {
    return h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV").value_or("<null>");
}

TEST(Console, UsageAndBadOptions) {
    const auto help = roda("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--fluxo"), std::string::npos);
    EXPECT_EQ(roda("--console --bogus").status, 2);
    EXPECT_EQ(roda("--console --fluxo 7").status, 2);
}

TEST(Console, AlreadyConvertedDatabaseExitsZeroAndChangesNothing) {
    testdb::Harness h("c45", false);
    h.writeIni(testdb::pequeno("c45db", 45));
    const auto s = roda("--console --dir " + h.dir);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find("SISTEMA JÁ FOI CONVERTIDO!"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Concluído!"), std::string::npos) << s.out;
    EXPECT_EQ(versao(h), "45");
}

TEST(Console, MissingSecurityDatabaseExitsOneWithTheLibraryMessage) {
    testdb::Harness h("cnosec", false);
    h.writeIni(testdb::pequeno("cnosecdb", 3));
    fs::remove(h.dir + "QXPLENUC.FDB");
    const auto s = roda("--console --dir " + h.dir);
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("QXPLENUC.FDB"), std::string::npos) << s.err;
    EXPECT_EQ(s.out.find("Convertendo BD!"), std::string::npos);
    EXPECT_EQ(versao(h), "3");
}

TEST(Console, RunWithAlertsExitsThreeAndPrintsThem) {
    testdb::Harness h("calerts", false);
    h.writeIni(testdb::pequeno("calertsdb", 44));  // step 45 has nothing to work on here
    const auto s = roda("--console --dir " + h.dir + " --fluxo 0");
    EXPECT_EQ(s.status, 3) << s.out << s.err;
    EXPECT_NE(s.out.find("Ver. Atualizada: 45"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(std::string(129, '-')), std::string::npos);
    EXPECT_EQ(versao(h), "45");
}

TEST(Console, KilledCreationLeavesNoFileAndTheNextRunCreatesTheDatabase) {
    testdb::Harness h("ckill", false);  // ToRv.ini names a file that does not exist
    const std::string tmp = h.dbPath + ".criando";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(CVTORV_EXE, CVTORV_EXE, "--console", "--dir", h.dir.c_str(), "--fluxo", "0", (char*)nullptr);
        ::_exit(127);
    }
    // wait until the build is under way (a loaded machine may take seconds),
    // then kill the process outright
    bool acabou = false;
    for (int i = 0; i < 3000 && !fs::exists(tmp) && !acabou; ++i) {
        acabou = ::waitpid(pid, nullptr, WNOHANG) == pid;
        ::usleep(20000);
    }
    if (!fs::exists(tmp)) {
        if (!acabou) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        FAIL() << (acabou ? "the run ended before it built anything" : "no build under way after 60 s");
    }
    ::usleep(300000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_FALSE(fs::exists(h.dbPath));

    const auto s = roda("--console --dir " + h.dir + " --fluxo 0");
    EXPECT_NE(s.status, 1) << s.err;
    EXPECT_NE(s.out.find("Criando Base de Dados!"), std::string::npos);
    EXPECT_TRUE(fs::exists(h.dbPath));
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(versao(h), "45");
}

// A port on both loopback addresses that counts the connections made to it
// and closes each at once (a client then gets its error without waiting).
class PortaEscuta {
public:
    PortaEscuta() {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fds_.push_back(abre(AF_INET, reinterpret_cast<sockaddr*>(&v4), sizeof v4));
        socklen_t n = sizeof v4;
        ::getsockname(fds_[0], reinterpret_cast<sockaddr*>(&v4), &n);
        porta = ntohs(v4.sin_port);
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        v6.sin6_port = htons(porta);
        if (const int fd = abre(AF_INET6, reinterpret_cast<sockaddr*>(&v6), sizeof v6); fd >= 0) fds_.push_back(fd);
        vigia_ = std::thread([this] {
            while (!fim_) {
                std::vector<pollfd> p;
                for (int fd : fds_) p.push_back({fd, POLLIN, 0});
                if (::poll(p.data(), p.size(), 50) <= 0) continue;
                for (const auto& q : p)
                    if (q.revents & POLLIN)
                        if (const int c = ::accept(q.fd, nullptr, nullptr); c >= 0) {
                            ++conexoes;
                            ::close(c);
                        }
            }
        });
    }
    ~PortaEscuta() {
        fim_ = true;
        vigia_.join();
        for (int fd : fds_) ::close(fd);
    }
    int porta = 0;
    std::atomic<int> conexoes{0};

private:
    static int abre(int familia, sockaddr* a, socklen_t n) {
        const int fd = ::socket(familia, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::bind(fd, a, n) != 0 || ::listen(fd, 8) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    std::vector<int> fds_;
    std::atomic<bool> fim_{false};
    std::thread vigia_;
};

// Starting the program contacts no server: only what ToRv.ini names is
// reached. (A server counts failed logins and answers later and later.) The
// client library is pointed at a port of the test's own; the run whose
// settings name a server shows that the port sees the client's connections.
TEST(Console, StartingReachesNoServerUntilTheSettingsNameOne) {
    PortaEscuta escuta;
    ASSERT_GT(escuta.porta, 0);
    testdb::Harness h("c_semrede", false);
    const std::string raiz = h.dir + "firebird/";
    fs::create_directories(raiz);
    std::ofstream(raiz + "firebird.conf") << "RemoteServicePort = " << escuta.porta << "\n";
    const std::string semIni = h.dir + "vazia/";
    fs::create_directories(semIni);
    struct Caso {
        const char* nome;
        std::string pasta;
        bool conecta;
    };
    for (const Caso& c : {Caso{"no ToRv.ini", semIni, false}, Caso{"ToRv.ini naming localhost", h.dir, true}}) {
        SCOPED_TRACE(c.nome);
        const int antes = escuta.conexoes;
        const auto s =
            testdb::rodaComando("FIREBIRD=" + raiz + " " + CVTORV_EXE + " --console --dir " + c.pasta + " --fluxo 0");
        EXPECT_EQ(s.status, 1) << s.out << s.err;
        ::usleep(200000);  // a connection made just before the exit is accepted by now
        EXPECT_EQ(escuta.conexoes > antes, c.conecta) << s.out << s.err;
    }
}
}  // namespace

namespace {

// Rows a pending step's key refuses: printed before the steps, the run goes on
// without asking, keeps the old key and ends with the alert (exit 3).
TEST(Console, RefusedRowsArePrintedAndTheRunGoesOn) {
    testdb::Harness h("c_recusadas");
    h.applyThrough(28);
    h.db().execute("UPDATE OP_PARAM SET VER_CV = 28");
    h.db().execute("INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'UM')");
    h.db().execute("INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'OUTRO')");
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    const auto s = roda("--console --dir " + h.dir);
    EXPECT_EQ(s.status, 3) << s.out << s.err;
    const size_t lista =
        s.out.find("PK_OP_ROLETADEIRA (COD_ROLET): COD_ROLET repetido ou nulo em 1 valor (COD_ROLET): 1 (2 linhas)");
    const size_t passos = s.out.find("Convertendo BD!");
    ASSERT_NE(lista, std::string::npos) << s.out;
    ASSERT_NE(passos, std::string::npos) << s.out;
    EXPECT_LT(lista, passos);
    EXPECT_EQ(versao(h), "45");
}

}  // namespace
