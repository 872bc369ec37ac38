// Real installations: the program run as a process, as root or as an
// unprivileged user (nobody), through the server or on the embedded engine,
// with accented names and blanks in the path.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "baseline/criacao.h"
#include "tests/support/harness.h"
#include "tests/support/processo.h"
#include "tests/support/proxy_congelavel.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using testdb::Saida;

// Runs the console front end on `dir`, as nobody when asked.
Saida roda(const std::string& dir, bool comoNobody) {
    const std::string programa = comoNobody ? testdb::comoNobody() : std::string(CVTORV_EXE);
    return testdb::rodaComando("cd / && " + programa + " --console --fluxo 0 --dir '" + dir + "'");
}

void escreveIni(const std::string& dir, const std::string& diretorio, const std::string& servidor,
                const std::string& senha = testdb::serverParams("").password) {
    std::ofstream ini(dir + "ToRv.ini", std::ios::trunc);
    ini << "[DATABASE]\nDIRETORIO=" << diretorio << "\nSERVIDOR=" << servidor << "\nSENHA=" << senha << "\n";
}

// An existing database at version 44 whose one OP_PARAM row says 77: a
// database built again from the baseline would not have it.
void existente(const std::string& path) {
    const std::string orig = testdb::pequeno("orig-" + std::to_string(std::hash<std::string>()(path)), 44, 77);
    fs::copy_file(orig, path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
}

std::string umValor(const std::string& path, const std::string& sql) {
    return fb::Attachment::open(testdb::serverParams(path)).query(sql).rows.at(0).at(0).value_or("<null>");
}

const passwd* usuarioFirebird() { return ::getpwnam("firebird"); }

// The folder the server runs in: a relative name it is given lands there.
fs::path pastaDoServidor() {
    const passwd* fbu = usuarioFirebird();
    for (const auto& e : fs::directory_iterator("/proc")) {
        struct stat st;
        if (::stat(e.path().c_str(), &st) != 0 || !fbu || st.st_uid != fbu->pw_uid) continue;
        std::ifstream comm(e.path() / "comm");
        std::string nome;
        std::getline(comm, nome);
        if (nome == "firebird") return fs::read_symlink(e.path() / "cwd");
    }
    return {};
}

TEST(Instalacao, NewAndExistingDatabasesUnderAnyPathAsRootOrNobody) {
    ASSERT_NE(usuarioFirebird(), nullptr);
    const fs::path servidorCwd = pastaDoServidor();
    ASSERT_FALSE(servidorCwd.empty());
    const std::string sub = "Produção Fábrica";

    struct Caso {
        std::string nome;
        std::string servidor;  // "" embedded
        bool nobody, existe, relativo;
    };
    const std::vector<Caso> casos = {
        {"srvNovoRel", "localhost", true, false, true},
        {"srvExistente", "localhost", true, true, false},
        {"embNovo", "", false, false, false},
        {"embExistente", "", false, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h(c.nome, false);
        const std::string pasta = h.dir + sub;
        fs::create_directories(pasta);
        fs::permissions(pasta, fs::perms::all);  // nobody and firebird may write
        const std::string alvo = pasta + "/TORV.FDB";
        if (c.existe) existente(alvo);
        escreveIni(h.dir, c.relativo ? sub + "/TORV.FDB" : alvo, c.servidor);

        const Saida s = roda(h.dir, c.nobody);
        EXPECT_NE(s.status, 1) << s.out << s.err;
        EXPECT_EQ(s.out.find("Criando Base de Dados!") != std::string::npos, !c.existe) << s.out;
        ASSERT_TRUE(fs::exists(alvo));
        EXPECT_FALSE(fs::exists(baseline::nomeTemporario(alvo)));
        EXPECT_EQ(umValor(alvo, "SELECT VER_CV FROM OP_PARAM"), "45");
        if (c.existe) {
            EXPECT_EQ(umValor(alvo, "SELECT MIN(COD_PARAM) FROM OP_PARAM"), "77");
        }
        if (!c.existe) {
            // whoever created it, the server's user owns it and the group may read it
            struct stat st;
            ASSERT_EQ(::stat(alvo.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, usuarioFirebird()->pw_uid);
            EXPECT_TRUE(st.st_mode & S_IRGRP);
        }
        if (c.relativo) {
            EXPECT_FALSE(fs::exists(servidorCwd / sub)) << servidorCwd;
        }
    }
}

// The embedded engine's lock folder belongs to another user, as /tmp/firebird
// does after root used the engine on a machine without the server's group
// firebird: the run says so in one sentence, with the engine's text below it,
// and the database is left as it was.
TEST(Instalacao, LockFolderOfAnotherUserIsSaidAndNothingChanges) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the program as nobody beside a folder of root's: needs root";
    testdb::Harness h("travasAlheias", false);
    const std::string pasta = h.dir + "Produção";
    fs::create_directories(pasta);
    fs::permissions(pasta, fs::perms::all);
    const std::string alvo = pasta + "/TORV.FDB";
    existente(alvo);
    escreveIni(h.dir, alvo, "");
    const auto conteudo = [](const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string antes = conteudo(alvo);

    // The run, and every action that opens the database, refuse it alike.
    for (const std::string acao : {"--fluxo 0", "--verificar", "--estado", "--ensaio --fluxo 0"}) {
        SCOPED_TRACE(acao);
        char modelo[] = "/tmp/cvtorv-travas-XXXXXX";
        ASSERT_NE(::mkdtemp(modelo), nullptr);
        const std::string travas = modelo;
        fs::permissions(travas, fs::perms::owner_all | fs::perms::group_all, fs::perm_options::replace);
        const Saida s = testdb::rodaComando("cd / && FIREBIRD_LOCK='" + travas + "' " + testdb::comoNobody() +
                                            " --console " + acao + " --dir '" + h.dir + "'");
        fs::remove_all(travas);

        EXPECT_EQ(s.status, 1) << s.out << s.err;
        const std::string tudo = s.out + s.err;
        EXPECT_NE(
            tudo.find("O motor embutido do Firebird não pode usar a pasta de travas " + travas +
                      " (do usuário root, grupo root, modo 0770): execute o programa como esse usuário ou como root"),
            std::string::npos)
            << tudo;
        EXPECT_NE(tudo.find("Permission denied"), std::string::npos) << tudo;
        EXPECT_EQ(conteudo(alvo), antes);
    }
}

TEST(Instalacao, DatabaseInAFolderOnlyTheServerCanReadIsMigratedNotRecreated) {
    const passwd* fbu = usuarioFirebird();
    ASSERT_NE(fbu, nullptr);
    testdb::Harness h("privado", false);
    const std::string pasta = h.dir + "só servidor";
    fs::create_directories(pasta);
    const std::string alvo = pasta + "/TORV.FDB";
    existente(alvo);
    ASSERT_EQ(::chown(alvo.c_str(), fbu->pw_uid, fbu->pw_gid), 0);
    ASSERT_EQ(::chown(pasta.c_str(), fbu->pw_uid, fbu->pw_gid), 0);
    fs::permissions(pasta, fs::perms::owner_all);
    escreveIni(h.dir, alvo, "localhost");

    const Saida s = roda(h.dir, true);
    EXPECT_NE(s.status, 1) << s.out << s.err;
    EXPECT_EQ(s.out.find("Criando Base de Dados!"), std::string::npos) << s.out;
    EXPECT_EQ(umValor(alvo, "SELECT VER_CV FROM OP_PARAM"), "45");
    EXPECT_EQ(umValor(alvo, "SELECT MIN(COD_PARAM) FROM OP_PARAM"), "77");
    // Beside it only the backup the server wrote before the first step.
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename());
    std::sort(nomes.begin(), nomes.end());
    ASSERT_EQ(nomes.size(), 2u);
    EXPECT_EQ(nomes[0], "TORV.FDB");
    EXPECT_EQ(nomes[1].rfind("TORV.FDB.v44.", 0), 0u) << nomes[1];
}

TEST(Instalacao, ErrorsThatEndARunSayWhatAndWhereAndCreateNothing) {
    struct Caso {
        std::string nome;
        std::string ini;         // ToRv.ini text; "-" for no file
        std::string primeira;    // the first line of the message, with {dir} for the folder
        std::string doServidor;  // a piece of the server's own text ("" when the tool speaks alone)
    };
    const std::string senha = testdb::serverParams("").password;
    const std::vector<Caso> casos = {
        {"semIni", "-", "Lendo as configurações", "{dir}ToRv.ini"},
        {"semDiretorio", "[DATABASE]\nSERVIDOR=localhost\n", "Lendo as configurações", "DIRETORIO"},
        {"diretorioVazio", "[DATABASE]\nDIRETORIO=\n", "Lendo as configurações", "DIRETORIO"},
        {"senhaErrada", "[DATABASE]\nDIRETORIO=Ação.FDB\nSENHA=xyzzy-errada\n",
         "Verificando se existe a base de dados {dir}Ação.FDB no servidor localhost:", "password"},
        // a file the server may not open is not taken for a missing one
        {"semPermissao", "[DATABASE]\nDIRETORIO=Ação.FDB\nSENHA=" + senha + "\n",
         "Verificando se existe a base de dados {dir}Ação.FDB no servidor localhost:", "Permission denied"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h(c.nome, false);
        fs::remove(h.dir + "ToRv.ini");
        if (c.ini != "-") std::ofstream(h.dir + "ToRv.ini") << c.ini;
        if (c.nome == "semPermissao") {
            std::ofstream(h.dir + "Ação.FDB") << "not for the server";
            fs::permissions(h.dir + "Ação.FDB", fs::perms::owner_read | fs::perms::owner_write);
        }
        std::set<std::string> antes;
        for (const auto& e : fs::directory_iterator(h.dir)) antes.insert(e.path().filename());

        const Saida s = roda(h.dir, false);
        EXPECT_EQ(s.status, 1);
        auto troca = [&](std::string t) {
            if (const auto i = t.find("{dir}"); i != std::string::npos) t.replace(i, 5, h.dir);
            return t;
        };
        EXPECT_EQ(s.err.substr(0, s.err.find('\n')).rfind(troca(c.primeira), 0), 0u) << s.err;
        EXPECT_NE(s.err.find(troca(c.doServidor), s.err.find('\n')), std::string::npos) << s.err;
        EXPECT_EQ(s.err.find("xyzzy"), std::string::npos) << "the password must never be shown";
        EXPECT_EQ(s.out.find("Criando Base de Dados!"), std::string::npos) << s.out;
        // Only the run log, which records the failed run beside its ToRv.ini.
        std::set<std::string> depois;
        for (const auto& e : fs::directory_iterator(h.dir)) depois.insert(e.path().filename());
        if (c.ini != "-") antes.insert("ToRv.log");
        EXPECT_EQ(depois, antes);
    }
}

// Listens on [::1] only, on a port of its own, and passes every connection to
// the server at whatever address the name localhost gives, as the client
// library reaches it: a server that listens on the IPv6 loopback alone.
class SoIpv6 {
public:
    SoIpv6() {
        fd_ = ::socket(AF_INET6, SOCK_STREAM, 0);
        int um = 1;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &um, sizeof um);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0) return;
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta = ntohs(a.sin6_port);
        std::thread([fd = fd_] {
            for (int c; (c = ::accept(fd, nullptr, nullptr)) >= 0;) std::thread(repassa, c).detach();
        }).detach();
    }
    ~SoIpv6() { ::shutdown(fd_, SHUT_RDWR); }
    int porta = 0;

private:
    static void repassa(int c) {
        const int s = testdb::conectaAoServidor();
        if (s >= 0) {
            pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
            char buf[65536];
            for (bool vivo = true; vivo && ::poll(p, 2, -1) > 0;)
                for (int i = 0; i < 2 && vivo; ++i)
                    if (p[i].revents) {
                        const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                        vivo = n > 0 && ::write(p[1 - i].fd, buf, n) == n;
                    }
            ::close(s);
        }
        ::close(c);
    }
    int fd_;
};

// Whether the name localhost stands for ::1 on this machine (a stock Debian).
bool localhostEmIpv6() {
    addrinfo dica{};
    dica.ai_family = AF_INET6;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* r = nullptr;
    if (::getaddrinfo("localhost", nullptr, &dica, &r) != 0) return false;
    bool v6 = false;
    for (addrinfo* a = r; a; a = a->ai_next)
        if (a->ai_family == AF_INET6 && IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr))
            v6 = true;
    ::freeaddrinfo(r);
    return v6;
}

// On a stock Debian the name localhost also stands for ::1, and the server
// bound to it listens there only. The program reaches it by name all the
// same. Where localhost is 127.0.0.1 alone, the program runs in a mount
// namespace of its own whose /etc/hosts is a stock one.
TEST(Instalacao, ServerListeningOnTheIpv6LoopbackOnlyIsReachedByName) {
    const bool stock = localhostEmIpv6();
    if (!stock && std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "localhost is not ::1 here and a mount namespace (for a stock /etc/hosts) is refused";
    SoIpv6 proxy;
    ASSERT_NE(proxy.porta, 0);
    testdb::Harness h("ipv6", false);
    const std::string alvo = h.dir + "Ação.FDB";
    existente(alvo);
    escreveIni(h.dir, alvo, "localhost/" + std::to_string(proxy.porta));
    const std::string hosts = h.dir + "hosts";
    std::ofstream(hosts) << "127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n";

    const std::string errFile = h.dir + "stderr.txt";
    const std::string programa = std::string(CVTORV_EXE) + " --console --fluxo 0 --dir " + h.dir;
    const std::string cmd =
        (stock ? programa : "unshare -m sh -c 'mount --bind " + hosts + " /etc/hosts && exec " + programa + "'") +
        " >/dev/null 2>" + errFile + " </dev/null";
    const int rc = WEXITSTATUS(std::system(cmd.c_str()));
    std::ifstream e(errFile);
    const std::string err(std::istreambuf_iterator<char>(e), {});
    EXPECT_NE(rc, 1) << err;
    EXPECT_EQ(umValor(alvo, "SELECT VER_CV FROM OP_PARAM"), "45") << err;
}

TEST(Instalacao, MovingIntoPlaceNeverReplacesAFile) {
    const std::string d = testdb::scratchDir() + "/move/";
    fs::create_directories(d);
    std::ofstream(d + "novo") << "novo";
    std::ofstream(d + "ocupado") << "já estava aqui";
    try {
        baseline::moveSemSubstituir(d + "novo", d + "ocupado");
        ADD_FAILURE() << "an existing file was replaced";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EEXIST);
    }
    std::ifstream o(d + "ocupado");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(o), {}), "já estava aqui");
    EXPECT_TRUE(fs::exists(d + "novo"));

    baseline::moveSemSubstituir(d + "novo", d + "livre");
    EXPECT_FALSE(fs::exists(d + "novo"));
    EXPECT_TRUE(fs::exists(d + "livre"));
}

}  // namespace
