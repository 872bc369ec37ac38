// The tool run as root beside files another local user may write: links
// that user plants where the tool writes (the exchange record, the run log,
// the shutdown marker, the rehearsal's folder under a temporary folder open
// to all) are never followed; nothing outside the database's folder and the
// tool's own private folder is created or changed.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

std::string le(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::set<std::string> nomes(const std::string& dir) {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
    return s;
}

// The other local user: a child process as `nobody`. Its exit status.
pid_t comoOutroUsuario(const std::function<int()>& f) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(f());
    }
    return pid;
}
int espera(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// What the other user aims at: a file of root's, and a name where nothing is.
struct Alvos {
    std::string dir, arquivo, inexistente;
    explicit Alvos(const std::string& nome) : dir(testdb::scratchDir() + "/" + nome + "/") {
        fs::remove_all(dir);
        fs::create_directories(dir);
        arquivo = dir + "do-root";
        inexistente = dir + "criado-pelo-link";
        std::ofstream(arquivo) << "original";
        fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write);
    }
    void intocados() const {
        EXPECT_EQ(le(arquivo), "original");
        EXPECT_EQ(nomes(dir), std::set<std::string>{"do-root"});
    }
};

// A database at version 44 in a folder every user may write, as the README
// asks of the host application's folder.
std::string bancoNaPasta(testdb::Harness& h, const std::string& nome) {
    const std::string db = h.dir + "TORV.FDB";
    fs::copy_file(testdb::pequeno(nome, 44), db, fs::copy_options::overwrite_existing);
    fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    h.writeIni(db);
    return db;
}

std::string versao(const testdb::Harness& h) {
    return h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV").value_or("?");
}

TEST(Seguranca, LinksPlantedWhereTheRunWritesAreNeverFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "the other user is played through setuid, which needs root";
    struct Caso {
        const char* nome;
        std::string link;  // {db}, {dir}
        bool paraInexistente;
        bool recusa;  // the run stops before any change (else it goes on without that file)
    };
    const Caso casos[] = {
        {"registro de troca", "{db}.cvtorv-troca", false, true},
        {"registro de troca sem alvo", "{db}.cvtorv-troca", true, true},
        {"marcador", "{dir}DESLIGA_TORV.QX", true, true},
        {"marcador para arquivo", "{dir}DESLIGA_TORV.QX", false, true},
        {"registro da execução", "{dir}ToRv.log", false, false},
        {"registro da execução sem alvo", "{dir}ToRv.log", true, false},
    };
    int i = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h("seg_link" + std::to_string(i), false);
        const std::string db = bancoNaPasta(h, "seg_link_modelo" + std::to_string(i));
        const Alvos alvos("seg_alvos" + std::to_string(i++));
        std::string link = c.link;
        link.replace(0, link.find('}') + 1, link[1] == 'd' && link[2] == 'b' ? db : h.dir);
        const std::string alvo = c.paraInexistente ? alvos.inexistente : alvos.arquivo;
        ASSERT_EQ(espera(comoOutroUsuario([&] { return ::symlink(alvo.c_str(), link.c_str()) == 0 ? 0 : 1; })), 0);

        const auto s = testdb::roda("--console --fluxo 0 --forcar --dir " + h.dir);
        alvos.intocados();
        EXPECT_TRUE(fs::is_symlink(link));  // left where it was
        EXPECT_TRUE(contem(s.err, link)) << s.err;
        if (c.recusa) {
            EXPECT_EQ(s.status, 1) << s.out << s.err;
            EXPECT_TRUE(contem(s.err, "link simbólico")) << s.err;
            EXPECT_EQ(versao(h), "44");
        } else {
            EXPECT_NE(s.status, 1) << s.out << s.err;
            EXPECT_EQ(versao(h), "45");
        }
        fs::remove_all(h.dir);
    }
}

// The rehearsal's folder under a temporary folder anybody may write: the
// other user watches it during the whole rehearsal and tries to plant links
// into every folder the tool makes there.
TEST(Seguranca, RehearsalFolderIsClosedToOtherUsersAndGoesAway) {
    if (::geteuid() != 0) GTEST_SKIP() << "the other user is played through setuid, which needs root";
    testdb::Harness h("seg_ensaio", false);
    bancoNaPasta(h, "seg_ensaio_modelo");
    const Alvos alvos("seg_ensaio_alvos");
    const std::string tmp = testdb::scratchDir() + "/seg_tmp";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    const std::string fim = tmp + "/fim";

    // 0: saw a folder of the tool and planted nothing in it; 1: planted a
    // link; 2: never saw one (the rehearsal was too quick to be watched).
    const pid_t outro = comoOutroUsuario([&] {
        bool viu = false;
        while (!fs::exists(fim)) {
            std::error_code ec;
            for (fs::directory_iterator it(tmp, ec), e; !ec && it != e; it.increment(ec)) {
                const std::string n = it->path().filename().string();
                if (n.rfind("cvtorv-ensaio-", 0) != 0) continue;
                viu = true;
                for (const char* f : {"producao.fbk", "senhas.fbk", "ensaio.fdb", "QXPLENUC.FDB", "ToRv.ini",
                                      "ToRv.log", "DESLIGA_TORV.QX"})
                    if (::symlink(alvos.arquivo.c_str(), (it->path() / f).c_str()) == 0) return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return viu ? 0 : 2;
    });
    const std::set<std::string> antes = nomes(h.dir);
    const auto s =
        testdb::rodaComando("TMPDIR=" + tmp + " " + CVTORV_EXE + " --console --ensaio --fluxo 0 --dir " + h.dir);
    std::ofstream(fim) << "";
    const int r = espera(outro);
    EXPECT_NE(s.status, 1) << s.out << s.err;
    EXPECT_TRUE(contem(s.out, "Ensaio concluído em ")) << s.out;
    EXPECT_NE(r, 1) << "the other user planted a link in the rehearsal's folder";
    if (r == 2) std::cerr << "note: the rehearsal's folder was gone before the other user looked\n";
    alvos.intocados();
    // The rehearsal's folder is gone, and production only read.
    EXPECT_EQ(nomes(tmp), std::set<std::string>{"fim"});
    std::set<std::string> depois = nomes(h.dir);
    depois.erase("ToRv.log");
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(versao(h), "44");
}

}  // namespace
