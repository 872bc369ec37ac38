// A production file in another Firebird major's on-disk structure, through
// the console program: refused before anything when no engine of this system
// reads it (a copy whose header names the next major), embedded and through
// the server; carried across by the run on a copy when the older major's
// engine is installed (Firebird 3's beside Firebird 4's), and put back by
// --restaurar. --estado and --verificar name the structure.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "baseline/criacao.h"
#include "db/formato.h"
#include "tests/support/paginas.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// True when `t` occurs anywhere in `s`; an empty `t` always matches.
bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

// Names of the entries directly in `d`, without ToRv.log. Runs may add that log, so before/after
// comparisons of a folder leave it out.
std::set<std::string> arquivosEm(const std::string& d) {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(d))
        if (e.path().filename() != "ToRv.log") r.insert(e.path().filename().string());
    return r;
}

// A folder standing for the executable's with `banco` as TORV.FDB (owned by
// the server's user), QXPLENUC.FDB and ToRv.ini for `servidor`.
std::string pasta(const std::string& nome, const std::string& banco, const std::string& servidor) {
    // Each call starts from an empty folder, so state left by an earlier run of the same case
    // never carries over.
    const std::string d = testdb::scratchDir() + "/" + nome + "/";
    fs::remove_all(d);
    fs::create_directories(d);
    // Opened to everyone so both the test's user and the server's user can create files beside the
    // database.
    fs::permissions(d, fs::perms::all);
    fs::copy_file(banco, d + "TORV.FDB");
    if (const auto* fbu = ::getpwnam("firebird")) {
        // The chown result is discarded: if it fails, the copy keeps the test's owner and the test
        // goes on.
        [[maybe_unused]] const int c = ::chown((d + "TORV.FDB").c_str(), fbu->pw_uid, fbu->pw_gid);
    }
    testdb::securityCopy(d);
    // The ini points DIRETORIO at the copy just made; an empty `servidor` leaves SERVIDOR blank.
    std::ofstream(d + "ToRv.ini") << "[DATABASE]\nDIRETORIO=" << d << "TORV.FDB\nSERVIDOR=" << servidor
                                  << "\nSENHA=" << testdb::serverParams("").password << "\n";
    return d;
}

// The header of `arquivo` names structure `major` from now on.
void marcaOds(const std::string& arquivo, int major) {
    // Opened for read and write without truncation, so only the two bytes written below change.
    std::fstream f(arquivo, std::ios::in | std::ios::out | std::ios::binary);
    // The major goes in the low bits with 0x8000 set beside it, e.g. major 14 gives 0x800E,
    // written low byte first as 0x0E, 0x80.
    const unsigned v = 0x8000u | static_cast<unsigned>(major);
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    f.seekp(18);
    f.write(b, 2);
}

struct Caso {
    const char* nome;
    const char* servidor;
};
// An empty server name makes the program use the embedded engine; "localhost" sends it through the
// server.
const Caso kCasos[] = {{"embutido", ""}, {"servidor", "localhost"}};

TEST(Formato, FileOfAMajorWithoutItsEngineIsRefusedBeforeAnything) {
    const int proprio = fb::odsDoMotorPadrao();
    ASSERT_GE(proprio, 12);
    // For example, 13 for this system's engine gives 14, a structure only a later major would
    // name.
    const int outro = proprio + 1;  // no engine of this family reads it yet
    const std::string formato = fb::descreveFormato({outro, 0});
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const std::string d = pasta(std::string("fmt-recusa-") + c.nome, testdb::baselineTemplate(), c.servidor);
        marcaOds(d + "TORV.FDB", outro);
        // Page snapshot taken before any run; an empty list of changed pages later means no page
        // was written.
        const auto antes = testdb::fotografa(d + "TORV.FDB");
        const auto arquivos = arquivosEm(d);

        const auto s = testdb::roda("--console --fluxo 0 --dir " + d);
        EXPECT_EQ(s.status, 1) << s.out << s.err;
        EXPECT_TRUE(contem(s.err, "O banco de dados " + d + "TORV.FDB está no formato do " + formato)) << s.err;
        // Matched without its first letter so either capitalisation of "Nada" passes.
        EXPECT_TRUE(contem(s.err, "ada foi alterado")) << s.err;
        EXPECT_TRUE(testdb::paginasAlteradas(antes, testdb::fotografa(d + "TORV.FDB")).empty());
        // Set comparison: a run that left a backup, temporary or lock file beside the database
        // would fail here.
        EXPECT_EQ(arquivosEm(d), arquivos);

        const auto e = testdb::roda("--console --estado --dir " + d);
        EXPECT_EQ(e.status, 1) << e.out << e.err;
        EXPECT_TRUE(contem(e.out, "Formato do arquivo: " + formato)) << e.out;
        EXPECT_TRUE(contem(e.err, "está no formato do " + formato)) << e.err;

        const auto v = testdb::roda("--console --verificar --dir " + d);
        EXPECT_EQ(v.status, 1) << v.out << v.err;
        EXPECT_TRUE(contem(v.err, "está no formato do " + formato)) << v.err;
        EXPECT_TRUE(testdb::paginasAlteradas(antes, testdb::fotografa(d + "TORV.FDB")).empty());
    }
}

// A baseline database written by the engine of the structure before this
// system's, as a plant brings it from its previous release.
std::string baseDoMajorAnterior(const std::string& motor) {
    // Built once per test process; later calls return the same path. The file itself is never run
    // on, since each case copies it through `pasta`.
    static std::string feito;
    if (!feito.empty()) return feito;
    const std::string f = testdb::scratchDir() + "/fmt-anterior.fdb";
    std::error_code ec;
    fs::remove(f, ec);
    fb::Params p = testdb::serverParams(f);
    // With no host the older engine named in `provedor` writes the file directly.
    p.host.clear();
    p.provedor = motor;
    // Progress sink that discards everything, as creation here needs no display.
    struct Nada : baseline::Andamento {
        void progressMax(double) override {}
        void progressPos(double) override {}
        void echo(const std::string&) override {}
        int echoLineCount() const override { return 0; }
        void processEvents() override {}
    } nada;
    baseline::criaBanco(p, nada);
    // The cache is filled only after `criaBanco` returns, so a throw leaves it empty and a later
    // call builds again.
    return feito = f;
}

TEST(Formato, FileOfThePreviousMajorIsCarriedAcrossOnTheCopyAndPutBack) {
    const int proprio = fb::odsDoMotorPadrao();
    const std::string motor = fb::motorDoOds(proprio - 1);
    // Skipped, not failed, when the older engine cannot be loaded beside this system's.
    if (!fb::motorCarrega(motor))
        GTEST_SKIP() << "no engine of the previous Firebird major (" << motor
                     << ") beside this system's: nothing to carry across here (on Debian 13, "
                     << fb::pacoteDoMotor(proprio - 1) << " brings Firebird 3's)";
    const std::string base = baseDoMajorAnterior(motor);
    ASSERT_EQ(fb::leOds(base)->major, proprio - 1);
    const std::string anterior = fb::descreveFormato(*fb::leOds(base));
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const std::string d = pasta(std::string("fmt-travessia-") + c.nome, base, c.servidor);
        const std::string banco = d + "TORV.FDB";
        const auto e0 = testdb::roda("--console --estado --dir " + d);
        EXPECT_EQ(e0.status, 0) << e0.out << e0.err;
        EXPECT_TRUE(contem(e0.out, "Formato do arquivo: " + anterior + "; uma conversão o leva")) << e0.out;

        const auto s = testdb::roda("--console --fluxo 0 --dir " + d);
        // Either exit status 0 or 3 counts as a completed carry across; only the output and file
        // checks below decide the rest.
        EXPECT_TRUE(s.status == 0 || s.status == 3) << s.out << s.err;
        EXPECT_TRUE(contem(s.out, "está no formato do " + anterior + ". A conversão o leva")) << s.out;
        EXPECT_TRUE(contem(s.out, "linhas iguais às do original")) << s.out;
        ASSERT_EQ(fb::leOds(banco)->major, proprio);
        std::string guardado;
        // The older-major copy is the file ending in ".anterior"; if there were several, the last
        // in sorted order is taken.
        for (const auto& f : arquivosEm(d))
            if (f.ends_with(".anterior")) guardado = d + f;
        ASSERT_FALSE(guardado.empty());
        EXPECT_EQ(fb::leOds(guardado)->major, proprio - 1);
        // No work file of the run, marked ".cvtorv-", may remain.
        for (const auto& f : arquivosEm(d)) EXPECT_FALSE(contem(f, ".cvtorv-")) << f;

        const auto v = testdb::roda("--console --verificar --dir " + d);
        EXPECT_EQ(v.status, 0) << v.out << v.err;
        EXPECT_TRUE(contem(v.out, "esquema da versão 45")) << v.out;
        EXPECT_TRUE(contem(v.out, "Formato do arquivo: " + fb::descreveFormato(*fb::leOds(banco)))) << v.out;

        // --restaurar puts the ".anterior" file back, so the database is again in the older major
        // and its stored version is the baseline's 0.
        const auto r = testdb::roda("--console --restaurar --dir " + d);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(fb::leOds(banco)->major, proprio - 1);
        const auto e1 = testdb::roda("--console --estado --dir " + d);
        EXPECT_TRUE(contem(e1.out, "Versão gravada: 0")) << e1.out << e1.err;
    }
}

}  // namespace
