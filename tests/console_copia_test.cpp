// The backup before the first step, made by the console program: ended by a
// signal, as private as the database, refused on a disk too full for it, and
// the unfinished backups of earlier runs.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

std::string le(const std::string& f) {
    std::ifstream i(f);
    return std::string(std::istreambuf_iterator<char>(i), {});
}

bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

// A database of the application at version 44 with 400,000 narrow rows, so
// that its backup takes seconds. Built once per test program.
const std::string& modeloGrande() {
    static const std::string m = [] {
        const std::string p = testdb::pequeno("copiagrande", 44);
        auto db = fb::Attachment::open(testdb::serverParams(p));
        db.execute("CREATE TABLE VOLUME (ID INTEGER, A INTEGER, B VARCHAR(8))");
        db.execute(
            "INSERT INTO VOLUME SELECT a.r * 1000 + b.r, b.r, 'x' FROM "
            "(WITH RECURSIVE n(r) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT r + 1 FROM n WHERE r < 400) "
            "SELECT r FROM n) a, "
            "(WITH RECURSIVE m(r) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT r + 1 FROM m WHERE r < 1000) "
            "SELECT r FROM m) b");
        return p;
    }();
    return m;
}

// A folder standing for the executable's, with the database TORV.FDB (a copy
// of `modelo`, owned by the server's user, mode `modo`), QXPLENUC.FDB and
// ToRv.ini for `servidor` ("" the embedded engine), in place after a .fbk backup.
std::string pasta(const std::string& nome, const std::string& modelo, const std::string& servidor, mode_t modo,
                  const std::string& base = testdb::scratchDir()) {
    const std::string d = base + "/" + nome + "/";
    fs::remove_all(d);
    fs::create_directories(d);
    fs::permissions(d, fs::perms::all);
    fs::copy_file(modelo, d + "TORV.FDB");
    [[maybe_unused]] const int r = ::chown((d + "TORV.FDB").c_str(), 0, 0);
    if (const auto* fbu = ::getpwnam("firebird")) {
        [[maybe_unused]] const int c = ::chown((d + "TORV.FDB").c_str(), fbu->pw_uid, fbu->pw_gid);
    }
    ::chmod((d + "TORV.FDB").c_str(), modo);
    testdb::securityCopy(d);
    std::ofstream(d + "ToRv.ini") << "[DATABASE]\nDIRETORIO=" << d << "TORV.FDB\nSERVIDOR=" << servidor
                                  << "\nSENHA=" << testdb::serverParams("").password << "\nCOPIA=FBK\n";
    return d;
}

fb::Params params(const std::string& db, const std::string& servidor) {
    fb::Params p = testdb::serverParams(db);
    p.host = servidor;
    return p;
}

int versao(const std::string& db, const std::string& servidor) {
    auto a = fb::Attachment::open(params(db, servidor));
    return std::stoi(a.query("SELECT VER_CV FROM OP_PARAM").rows.at(0).at(0).value_or("-1"));
}

// The backups of TORV.FDB under a final name, and those under a partial one.
std::vector<std::string> copias(const std::string& dir, bool parciais) {
    const std::regex nome(parciais ? R"(TORV\.FDB\.v\d+\.\d{8}-\d{6}\.fbk\.parcial)"
                                   : R"(TORV\.FDB\.v\d+\.\d{8}-\d{6}\.fbk)");
    std::vector<std::string> v;
    for (const auto& f : fs::directory_iterator(dir))
        if (std::regex_match(f.path().filename().string(), nome)) v.push_back(f.path().string());
    return v;
}

// gbak restores the file into a new database through the server.
bool restaura(const std::string& fbk, const std::string& destino) {
    const auto p = testdb::serverParams(destino);
    std::error_code ec;
    fs::remove(destino, ec);
    const auto s = testdb::rodaComando("gbak -c -user " + p.user + " -password '" + p.password + "' '" + fbk + "' " +
                                       p.connectionString() + " 2>&1");
    if (s.status == 0) {
        try {
            fb::Attachment::open(p).dropDatabase();
        } catch (const fb::Error&) {
        }
    }
    return s.status == 0;
}

struct Programa {
    pid_t pid = -1;
    std::string out, err;
    // `travas`: a lock folder of its own for the embedded engine, as every
    // process a test may kill has ("" the machine's).
    explicit Programa(const std::string& dir, const std::string& travas = "")
        : out(dir + "saida.txt"), err(dir + "erros.txt") {
        pid = ::fork();
        if (pid == 0) {
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr) ||
                !std::freopen("/dev/null", "r", stdin))
                ::_exit(126);
            if (!travas.empty()) ::setenv("FIREBIRD_LOCK", travas.c_str(), 1);
            ::execl(CVTORV_EXE, CVTORV_EXE, "--console", "--dir", dir.c_str(), "--fluxo", "0", "--forcar",
                    (char*)nullptr);
            ::_exit(127);
        }
    }
    // The exit status, or nullopt when it is still running after `limite`
    // (it is then killed).
    std::optional<int> espera(std::chrono::seconds limite) {
        const auto fim = Relogio::now() + limite;
        int st = 0;
        while (::waitpid(pid, &st, WNOHANG) == 0) {
            if (Relogio::now() > fim) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &st, 0);
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
};

// A signal early in the backup ends the run within the limit with
// exit 1 and the interruption's message; the database keeps its version; no
// file under a final backup name fails to restore; the next run removes what
// was left half written and completes.
TEST(CopiaInterrompida, SignalDuringTheBackupEndsTheRunAndLeavesNoBrokenBackup) {
    struct Caso {
        const char* nome;
        const char* servidor;
        int sinal;
        bool deNovo;   // and run again
        int ms = 100;  // after "Copiando BD!"
    } casos[] = {
        {"sinal-servidor-term", "localhost", SIGTERM, true},
        {"sinal-embutido-int", "", SIGINT, false},
        {"sinal-embutido-hup", "", SIGHUP, false},
        // Before the backup's own attachment is there, or while it is made.
        {"sinal-embutido-term-30", "", SIGTERM, false, 30},
        {"sinal-embutido-term-50", "", SIGTERM, false, 50},
        {"sinal-embutido-term-70", "", SIGTERM, false, 70},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string d = pasta(c.nome, modeloGrande(), c.servidor, 0660);
        std::string travas;
        if (!*c.servidor) {
            travas = d + "travas-XXXXXX";
            ASSERT_NE(::mkdtemp(travas.data()), nullptr);
        }
        Programa p(d, travas);
        const auto inicio = Relogio::now();
        while (!contem(le(p.out), "Copiando BD!") && Relogio::now() - inicio < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(contem(le(p.out), "Copiando BD!")) << le(p.err);
        // Early in the backup: on an idle machine it takes about a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.ms));
        ::kill(p.pid, c.sinal);
        // Generous against a loaded machine; an unbounded wait would never end.
        const auto st = p.espera(std::chrono::seconds(20));
        ASSERT_TRUE(st.has_value()) << "still running 20 s after the signal";
        EXPECT_EQ(*st, 1) << le(p.out) << le(p.err);
        EXPECT_TRUE(contem(le(p.out) + le(p.err), "Conversão interrompida")) << le(p.out) << le(p.err);
        EXPECT_FALSE(contem(le(p.out), "Cópia de segurança gravada")) << "the backup ended before the signal";
        EXPECT_EQ(versao(d + "TORV.FDB", c.servidor), 44);
        for (const auto& f : copias(d, false))
            EXPECT_TRUE(restaura(f, testdb::scratchDir() + "/" + c.nome + "-volta.fdb")) << f;

        if (!c.deNovo) {
            fs::remove_all(d);
            continue;
        }
        const auto sobra = copias(d, true);
        Programa outra(d);
        const auto st2 = outra.espera(std::chrono::seconds(300));
        ASSERT_TRUE(st2.has_value());
        EXPECT_NE(*st2, 1) << le(outra.err);
        for (const auto& f : sobra)
            EXPECT_TRUE(
                contem(le(outra.out), "Removida a cópia de segurança incompleta de uma execução anterior: " + f))
                << le(outra.out);
        EXPECT_TRUE(copias(d, true).empty());
        const auto finais = copias(d, false);
        ASSERT_EQ(finais.size(), 1u);
        EXPECT_TRUE(restaura(finais[0], testdb::scratchDir() + "/" + c.nome + "-volta.fdb"));
        fs::remove_all(d);
    }
}

// The backup gets the database file's owner and mode where the tool may set
// them; where it may not (an unprivileged user through the server, whose
// user writes the file) the console says what the file got instead.
TEST(CopiaPrivada, BackupHasTheOwnerAndModeOfTheDatabase) {
    const auto* fbu = ::getpwnam("firebird");
    if (!fbu) GTEST_SKIP() << "no user firebird on this machine";
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to the server's user needs root";
    struct Caso {
        const char* nome;
        const char* servidor;
        mode_t modo;
        bool nobody;
    } casos[] = {
        {"priv-servidor", "localhost", 0640, false},
        {"priv-embutido", "", 0660, false},
        {"priv-nobody", "localhost", 0660, true},
    };
    const std::string modelo = testdb::pequeno("privmodelo", 44);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string d = pasta(c.nome, modelo, c.servidor, c.modo);
        // Leftovers: only the first is an unfinished backup of this database.
        const std::vector<std::string> alheios = {d + "TORV.FDB.v12.20200101-000000.fbk",
                                                  d + "OUTRO.FDB.v12.20200101-000000.fbk.parcial",
                                                  d + "TORV.FDB.v12.fbk.parcial"};
        const std::string parcial = d + "TORV.FDB.v12.20200101-000000.fbk.parcial";
        for (const auto& f : alheios) std::ofstream(f) << "x";
        std::ofstream(parcial) << "x";
        const std::string programa = c.nobody ? testdb::comoNobody() : std::string(CVTORV_EXE);
        const auto s = testdb::rodaComando("cd / && " + programa + " --console --fluxo 0 --forcar --dir '" + d + "'");
        ASSERT_NE(s.status, 1) << s.out << s.err;
        EXPECT_TRUE(contem(s.out, "Removida a cópia de segurança incompleta de uma execução anterior: " + parcial))
            << s.out;
        EXPECT_FALSE(fs::exists(parcial));
        for (const auto& f : alheios) EXPECT_TRUE(fs::exists(f)) << f;

        auto finais = copias(d, false);
        finais.erase(std::remove(finais.begin(), finais.end(), alheios[0]), finais.end());
        ASSERT_EQ(finais.size(), 1u);
        struct stat b {
        }, f{};
        ASSERT_EQ(::stat((d + "TORV.FDB").c_str(), &b), 0);
        ASSERT_EQ(::stat(finais[0].c_str(), &f), 0);
        const bool igual = (f.st_mode & 0777) == (b.st_mode & 0777) && f.st_uid == b.st_uid && f.st_gid == b.st_gid;
        if (c.nobody) {
            // nobody cannot change a file of the server's user: it says so
            EXPECT_EQ(!igual, contem(s.out, "Atenção: a cópia de segurança " + finais[0])) << s.out;
        } else {
            EXPECT_TRUE(igual) << std::oct << (f.st_mode & 0777) << " " << f.st_uid << ":" << f.st_gid;
            EXPECT_EQ(f.st_mode & 0007, 0u) << "others may read the backup";
        }
        EXPECT_TRUE(restaura(finais[0], testdb::scratchDir() + "/" + c.nome + "-volta.fdb"));
        fs::remove_all(d);
    }
}

// A folder with less free space than the database plus the margin: the run
// stops before any change, giving both figures.
TEST(CopiaEspaco, TooLittleFreeSpaceRefusesBeforeAnyChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const std::string ponto = testdb::scratchDir() + "/disco-pequeno";
    fs::create_directories(ponto);
    if (::mount("tmpfs", ponto.c_str(), "tmpfs", 0, "size=16m,mode=0777") != 0)
        GTEST_SKIP() << "this machine refuses to mount a tmpfs: " << std::strerror(errno);
    struct Desmonta {
        std::string p;
        ~Desmonta() { ::umount2(p.c_str(), MNT_DETACH); }
    } desmonta{ponto};

    // The .fbk before an in-place run, and the copy a run is made on.
    for (const bool fbk : {true, false}) {
        SCOPED_TRACE(fbk ? "COPIA=FBK" : "on a copy");
        const std::string d =
            pasta(fbk ? "cheio-fbk" : "cheio-copia", testdb::pequeno("cheiomodelo", 44), "localhost", 0660, ponto);
        if (!fbk) std::ofstream(d + "ToRv.ini", std::ios::app) << "COPIA=1\n";  // the last value holds
        const auto s = testdb::rodaComando("cd / && " + std::string(CVTORV_EXE) +
                                           " --console --fluxo 0 --forcar --dir '" + d + "'");
        EXPECT_EQ(s.status, 1) << s.out << s.err;
        EXPECT_TRUE(contem(s.err, "Espaço livre insuficiente em " + d + " para a c")) << s.err;
        EXPECT_TRUE(std::regex_search(s.err, std::regex(R"(há \d+\.\d MB livres e são necessários \d+\.\d MB)")))
            << s.err;
        EXPECT_EQ(versao(d + "TORV.FDB", "localhost"), 44);
        EXPECT_TRUE(copias(d, false).empty());
        EXPECT_TRUE(copias(d, true).empty());
        EXPECT_FALSE(fs::exists(d + "TORV.FDB.cvtorv-copia"));
        fs::remove_all(d);
    }
}

}  // namespace
