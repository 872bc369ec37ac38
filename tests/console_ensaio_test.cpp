// The console with an existing database: the backup it leaves beside the
// database, the rehearsal, and the options that answer the checks.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "tests/support/harness.h"
#include "tests/support/paginas.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using testdb::roda;
using testdb::Saida;

// First column of the first row, with NULL as "<null>". at() throws if there is no row.
std::string um(fb::Attachment& db, const std::string& sql) { return db.query(sql).rows.at(0).at(0).value_or("<null>"); }

// A harness whose database the program brought to version 20 (stored 20).
std::unique_ptr<testdb::Harness> versao20(const std::string& nome) {
    // The version-20 model is built once per program. Each call then copies it to nome + "db.fdb",
    // sets mode 0666 and points the harness's ini at the copy.
    static const std::string modelo = [] {
        testdb::Harness h("c20modelo");
        h.applyThrough(20);
        h.db().execute("UPDATE OP_PARAM SET VER_CV = 20");
        h.dm.fechaPrincipal();
        h.dm.fechaSenhas();
        return h.dbPath;
    }();
    auto h = std::make_unique<testdb::Harness>(nome, false);
    const std::string to = testdb::scratchDir() + "/" + nome + "db.fdb";
    fs::copy_file(modelo, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    h->writeIni(to);
    return h;
}

std::map<std::string, std::string> linhasPorTabela(fb::Attachment& db) {
    std::map<std::string, std::string> m;
    for (const auto& r : db.query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                  "AND RDB$VIEW_BLR IS NULL")
                             .rows)
        m[*r[0]] = um(db, "SELECT COUNT(*) FROM \"" + *r[0] + "\"");
    return m;
}

// What is printed after the run's last status, the rehearsal's own line apart.
std::string alertas(std::string out) {
    // Drops the "Ensaio concluído" line through its newline, then keeps the text between the last
    // "Concluído!" and the last "Resumo: ". If no "Resumo: " is found, everything to the end is
    // kept.
    if (const auto e = out.find("Ensaio concluído"); e != std::string::npos) out.erase(e, out.find('\n', e) + 1 - e);
    const auto i = out.rfind("Concluído!\n");
    if (i == std::string::npos) return "<sem Concluído!>";
    // the summary line tells the time and the log, which differ between runs
    return out.substr(i + 11, out.rfind("Resumo: ") - (i + 11));
}

// The backup belongs to runs in place: here the tool runs as nobody and the
// database's folder is the server's alone.
TEST(ConsoleCopia, BackupBesideTheDatabaseRestoresWithGbakToTheSameRows) {
    auto h = versao20("ccopia");
    const std::string pasta = testdb::scratchDir() + "/ccopia-servidor";
    fs::create_directories(pasta);
    const std::string banco = pasta + "/ccopia.fdb";
    // The database moves into a folder that will belong to the server's user. If the files cannot
    // be given to that user, the test is skipped.
    fs::rename(h->dbPath, banco);
    if (::chown(pasta.c_str(), ::getpwnam("firebird")->pw_uid, ::getpwnam("firebird")->pw_gid) != 0 ||
        ::chown(banco.c_str(), ::getpwnam("firebird")->pw_uid, ::getpwnam("firebird")->pw_gid) != 0)
        GTEST_SKIP() << "this machine does not let the test give files to the server's user";
    // Mode 0755 on a folder owned by firebird leaves nobody without write access there. That is
    // what makes the tool convert in place and write its backup beside the database.
    fs::permissions(pasta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // The harness folder gets mode 0777, so the tool running as nobody can still use it.
    fs::permissions(h->dir, fs::perms::all);
    h->writeIni(banco);
    std::map<std::string, std::string> antes;
    {
        auto db = h->attach();
        antes = linhasPorTabela(db);
    }
    const auto s = testdb::rodaComando(testdb::comoNobody() + " --console --dir " + h->dir + " --fluxo 0");
    ASSERT_NE(s.status, 1) << s.out << s.err;
    EXPECT_NE(s.out.find("Conversão no próprio banco de dados (pasta sem permissão de escrita)."), std::string::npos)
        << s.out;
    // The backup name is the database path with its dots escaped, then ".v20.", eight digits, a
    // dash, six digits and ".fbk".
    const std::regex nome(std::regex_replace(h->dbPath, std::regex(R"([.])"), R"(\.)") + R"(\.v20\.\d{8}-\d{6}\.fbk)");
    std::string fbk;
    for (const auto& f : fs::directory_iterator(fs::path(h->dbPath).parent_path()))
        if (std::regex_match(f.path().string(), nome)) fbk = f.path().string();
    ASSERT_FALSE(fbk.empty());
    EXPECT_NE(s.out.find("Copiando BD!\n"), std::string::npos);
    EXPECT_NE(s.out.find("Cópia de segurança gravada em " + fbk), std::string::npos) << s.out;

    // gbak -c restores the backup into a new file. The restored database must show version 20 and
    // the same row count in every table as before the run.
    const std::string volta = testdb::scratchDir() + "/ccopiavolta.fdb";
    const auto p = testdb::serverParams(volta);
    const std::string cmd =
        "gbak -c -user " + p.user + " -password '" + p.password + "' " + fbk + " " + p.connectionString();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto db = fb::Attachment::open(p);
    EXPECT_EQ(um(db, "SELECT VER_CV FROM OP_PARAM"), "20");
    EXPECT_EQ(linhasPorTabela(db), antes);
}

TEST(ConsoleEnsaio, PrintsTheAlertsOfTheRealRunAndLeavesTheFileAsItWas) {
    auto h = versao20("censaio");
    // a column that step 27 adds, already there with another type: tried again, an alert
    h->attach().execute("ALTER TABLE OP_AUTOCLAVE ADD QTD_PNEU INTEGER");
    testdb::assenta(h->dbPath);
    const auto antes = testdb::fotografa(h->dbPath);
    const auto ensaio = roda("--console --ensaio --dir " + h->dir + " --fluxo 0");
    // Status 3 is the rehearsal finishing with an alert.
    EXPECT_EQ(ensaio.status, 3) << ensaio.err;
    EXPECT_NE(ensaio.out.find("Ver. Atualizada: 27"), std::string::npos) << ensaio.out;
    EXPECT_NE(ensaio.out.find("Ensaio concluído em "), std::string::npos) << ensaio.out;
    // the run on the rehearsal file says why it goes in place, not a setting nobody made
    EXPECT_NE(ensaio.out.find("Conversão no próprio banco de dados (o ensaio já é uma cópia)."), std::string::npos)
        << ensaio.out;
    EXPECT_EQ(ensaio.out.find("COPIA=0"), std::string::npos) << ensaio.out;
    EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(h->dbPath)), std::vector<long>{});
    // The rehearsal must leave no DESLIGA_TORV.QX in the harness folder.
    for (const auto& f : fs::directory_iterator(h->dir)) EXPECT_NE(f.path().filename(), "DESLIGA_TORV.QX");

    const auto real = roda("--console --dir " + h->dir + " --fluxo 0");
    EXPECT_EQ(real.status, ensaio.status) << real.err;
    EXPECT_NE(alertas(real.out).find("Ver. Atualizada: 27"), std::string::npos) << real.out;
    // After the per-run summary line is cut off, the real run's alerts must match the rehearsal's
    // text exactly.
    EXPECT_EQ(alertas(real.out), alertas(ensaio.out));
    auto db = h->attach();
    EXPECT_EQ(um(db, "SELECT VER_CV FROM OP_PARAM"), "45");
}

TEST(ConsoleEnsaio, OptionsAnswerTheChecksAndNothingElse) {
    auto h = versao20("copcoes");
    h->noProprioBanco();  // the other client stays attached through the run
    // A NULL VER_CV forces the tool to infer the version from the schema, which is the first
    // case's message.
    h->attach().execute("UPDATE OP_PARAM SET VER_CV = NULL");
    auto outro = h->attach();  // another client stays attached throughout
    struct Caso {
        std::string opcoes;
        int status;
        std::string diz;
    };
    // The cases run in order on one database. The first three refusals only hold while nothing has
    // converted it, and only the last one, with --forcar, converts it.
    const std::vector<Caso> casos = {
        {"", 1, "VER_CV vazio, mas o banco já tem OP_CADPNEU.REP_TOT_ATU (passo 20)"},
        {"--versao 18", 1, "não confere com a do banco (20)"},
        {"--versao 20", 1, "Há outras conexões ao banco de dados"},
        {"--versao 20 --forcar", 0, "Concluído!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.opcoes);
        const auto s = roda("--console --dir " + h->dir + " --fluxo 0 " + c.opcoes);
        EXPECT_EQ(s.status, c.status) << s.out << s.err;
        EXPECT_NE((s.out + s.err).find(c.diz), std::string::npos) << s.out << s.err;
        // After each refusal the other client still reads NULL, shown as -1, so nothing was
        // written.
        if (c.status == 1) {
            EXPECT_EQ(um(outro, "SELECT COALESCE(VER_CV, -1) FROM OP_PARAM"), "-1");
        }
    }
    EXPECT_EQ(um(outro, "SELECT VER_CV FROM OP_PARAM"), "45");
    // A non-numeric --versao is rejected as a usage error, status 2.
    EXPECT_EQ(roda("--console --versao x").status, 2);
}

}  // namespace
