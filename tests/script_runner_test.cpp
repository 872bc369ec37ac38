// The script runner and database creation, with small scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "baseline/criacao.h"
#include "baseline/script_runner.h"
#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// One script run's result: the attachment stays open so a test can query what the script left
// behind, parsed lists each text the runner reported in order, and error holds the message of the
// exception that stopped the run, or stays empty when the run reached the end.
struct Ran {
    fb::Attachment db;
    std::vector<std::string> parsed;
    std::string error;
};

// Each call opens a new empty database under the given name, so cases in one test never see each
// other's tables. An exception from run is caught and kept instead of ending the test, because
// most checks ask what stayed in the database after a failure.
Ran corre(const std::string& name, const std::vector<std::string>& script) {
    Ran r;
    r.db = fb::Attachment::open(testdb::serverParams(testdb::emptyDatabase(name)));
    // The callback gets every text the runner reports. In these tests that is each statement
    // without its terminator, and for SET TERM only the new terminator.
    baseline::ScriptRunner runner(r.db, [&](const std::string& t) { r.parsed.push_back(t); });
    try {
        runner.run(script);
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

// First column of the first row, with SQL NULL read as "<null>". rows.at throws std::out_of_range
// when the query returns no row.
std::string um(fb::Attachment& db, const std::string& sql) { return db.query(sql).rows.at(0).at(0).value_or("<null>"); }

TEST(ScriptRunner, ClassifiesStatementsAndReportsWhatItRan) {
    auto r = corre("kinds", {
                                "/* a banner",
                                "   over two lines */",
                                "",
                                "SET SQL DIALECT 3;",
                                "",
                                "SET NAMES ISO8859_1;",
                                "CREATE TABLE T (ID INTEGER, S VARCHAR(20));",
                                "CREATE GENERATOR G;",
                                "SET GENERATOR G TO 41;",
                                "INSERT INTO T VALUES (1, 'a;b');",
                                "update T set S = S || '\"x;' where ID = 1;",
                                "SET TERM ^ ;",
                                "CREATE PROCEDURE P AS",
                                "BEGIN",
                                "  EXIT;",
                                "END^",
                                "SET TERM ; ^",
                                "COMMIT;",  // not a statement the runner knows: the script is broken
                                "CREATE TABLE NEVER (ID INTEGER);",
                            });
    EXPECT_NE(r.error.find("linha 18"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("COMMIT"), std::string::npos) << r.error;
    ASSERT_EQ(r.parsed.size(), 10u);
    EXPECT_EQ(r.parsed[0], "SQL DIALECT 3");
    EXPECT_EQ(r.parsed[1], "NAMES ISO8859_1");
    EXPECT_EQ(r.parsed[2], "CREATE TABLE T (ID INTEGER, S VARCHAR(20))");
    EXPECT_EQ(r.parsed[7], "^");
    // While the terminator is "^", the ";" after EXIT stays inside the procedure body, and the
    // body's four lines are joined with CR LF.
    EXPECT_EQ(r.parsed[8], "CREATE PROCEDURE P AS\r\nBEGIN\r\n  EXIT;\r\nEND");
    EXPECT_EQ(r.parsed[9], ";");
    // The ";" inside 'a;b' and inside the update's '"x;' ends nothing, so both statements ran
    // whole: 'a;b' with '"x;' appended gives the text expected here.
    EXPECT_EQ(um(r.db, "SELECT S FROM T"), "a;b\"x;");
    // SET GENERATOR set G to 41, so the next GEN_ID(G, 1) returns 42. A SET GENERATOR that never
    // reached the server would give 1.
    EXPECT_EQ(um(r.db, "SELECT GEN_ID(G, 1) FROM RDB$DATABASE"), "42");
    EXPECT_EQ(um(r.db, "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P'"), "1");
    // The run stops at the first statement it does not know, so the CREATE after COMMIT never
    // reaches the server.
    EXPECT_EQ(um(r.db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NEVER'"), "0");
}

TEST(ScriptRunner, TerminatorIsFoundOnlyOutsideLiteralsIdentifiersAndComments) {
    auto r = corre("terminator", {
                                     "CREATE TABLE \"A;B\" (\"it's\" VARCHAR(30));",
                                     "INSERT INTO \"A;B\" VALUES ('x''; /* y */ \"z;'); /* c; */",
                                     "CREATE TABLE U /* inside; */ (ID INTEGER);",
                                 });
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.parsed.size(), 3u);
    EXPECT_EQ(um(r.db, "SELECT \"it's\" FROM \"A;B\""), "x'; /* y */ \"z;");
    // a comment after the terminator stands before the next statement and is dropped
    EXPECT_EQ(r.parsed[2], "CREATE TABLE U /* inside; */ (ID INTEGER)");
}

// The trigger uses :qtde, a PSQL variable, and the colon has to pass through the runner unchanged.
// Worked: at the first insert T has no committed row yet for a before-insert trigger, so the count
// is 0 and N = 0 + 10 = 10.
TEST(ScriptRunner, ColonVariablesInTriggerBodiesReachTheServer) {
    auto r = corre("colon", {
                                "CREATE TABLE T (ID INTEGER, N INTEGER);",
                                "SET TERM ^ ;",
                                "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0 AS",
                                "declare variable qtde integer;",
                                "begin",
                                "  select count(*) from T into :qtde;",
                                "  new.N = :qtde + 10;",
                                "end",
                                "^",
                                "SET TERM ; ^",
                                "INSERT INTO T (ID) VALUES (1);",
                                "CREATE TABLE Z (ID INTEGER);",
                            });
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(um(r.db, "SELECT N FROM T"), "10");
}

TEST(ScriptRunner, DataRidesWithTheNextSchemaStatementAndFallsWithIt) {
    auto r =
        corre("seedfail", {
                              "CREATE TABLE T (ID INTEGER);",
                              "INSERT INTO T VALUES (1);",
                              "INSERT INTO T VALUES (1);",
                              "ALTER TABLE T ADD CONSTRAINT UNQ1_T UNIQUE (ID);",  // refused: the seed rows go with it
                              "CREATE TABLE NEVER (ID INTEGER);",
                          });
    // The two INSERTs give ID 1 twice, so the UNIQUE constraint is refused. T then holds 0 rows:
    // the inserts were undone together with the refused ALTER instead of being kept on their own.
    EXPECT_NE(r.error.find("UNQ1_T"), std::string::npos) << r.error;
    EXPECT_EQ(um(r.db, "SELECT COUNT(*) FROM T"), "0");
    EXPECT_EQ(um(r.db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NEVER'"), "0");
    ASSERT_EQ(r.parsed.size(), 3u);  // the failing statement is not reported

    // With a single row the constraint is accepted and the row stays, so seed data is kept once
    // the schema statement after it succeeds.
    auto ok = corre("seedok", {
                                  "CREATE TABLE T (ID INTEGER);",
                                  "INSERT INTO T VALUES (1);",
                                  "ALTER TABLE T ADD CONSTRAINT UNQ1_T UNIQUE (ID);",
                              });
    EXPECT_EQ(ok.error, "");
    EXPECT_EQ(um(ok.db, "SELECT COUNT(*) FROM T"), "1");
}

TEST(ScriptRunner, ABrokenScriptIsAnErrorNamingTheLine) {
    const struct {
        const char* name;
        std::vector<std::string> script;
        const char* erro;
    } casos[] = {
        {"unclosed",
         {"CREATE TABLE T (ID INTEGER);", "/* never closed", "CREATE TABLE U (ID INTEGER);"},
         "comentário sem fim no script, a partir da linha 2"},
        {"noterm",
         {"CREATE TABLE T (ID INTEGER);", "", "CREATE TABLE U (ID INTEGER)"},
         "comando sem terminador no fim do script, a partir da linha 3"},
        {"unknown",
         {"CREATE TABLE T (ID INTEGER);", "  RECREATE TABLE U (ID INTEGER);"},
         "comando desconhecido no script, na linha 2: RECREATE TABLE U"},
    };
    for (const auto& c : casos) {
        auto r = corre(c.name, c.script);
        EXPECT_NE(r.error.find(c.erro), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(r.parsed.size(), 1u) << c.name;
        EXPECT_EQ(um(r.db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'U'"), "0") << c.name;
    }
}

// Each test gets a folder named after itself under the scratch folder. The folder is opened to
// every user because the database file is created through the server, which need not run as the
// test's user.
class Creation : public ::testing::Test {
protected:
    testdb::RecordingUi ui;
    // The initialiser runs when gtest constructs the fixture for the test about to run, so
    // current_test_info names that test.
    std::string dir = testdb::scratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    void SetUp() override {
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all);
    }
};

TEST_F(Creation, EchoAndProgressFollowTheScript) {
    const std::vector<std::string> script = {"SET SQL DIALECT 3;",
                                             "",
                                             "SET NAMES ISO8859_1;",
                                             "",
                                             "CREATE TABLE T (",
                                             "    ID INTEGER",
                                             ");",
                                             "",
                                             "SET TERM ^ ;",
                                             "SET TERM ; ^"};
    const std::string path = dir + "/new.fdb";
    baseline::criaBanco(testdb::serverParams(path), ui, script);
    // The maximum is the script's line count, blank lines included: ten here. The five echoes skip
    // blank lines and rejoin the three-line CREATE TABLE with CR LF.
    EXPECT_EQ(ui.max, 10);
    EXPECT_EQ(ui.echoes, (std::vector<std::string>{"SQL DIALECT 3", "NAMES ISO8859_1",
                                                   "CREATE TABLE T (\r\n    ID INTEGER\r\n)", "^", ";"}));
    EXPECT_EQ(ui.pos, ui.linhas);
    EXPECT_LT(ui.pos, ui.max);
    EXPECT_TRUE(fs::exists(path));
    // The database is built under nomeTemporario(path) and moved to path at the end, so after a
    // successful build only the final name exists.
    EXPECT_FALSE(fs::exists(baseline::nomeTemporario(path)));

    auto db = fb::Attachment::open(testdb::serverParams(path));
    auto r = db.query("SELECT MON$PAGE_SIZE AS PS, MON$SQL_DIALECT AS D, MON$FORCED_WRITES AS FW FROM MON$DATABASE");
    EXPECT_EQ(r.first("PS"), "4096");
    EXPECT_EQ(r.first("D"), "3");
    EXPECT_EQ(r.first("FW"), "1");  // built with them off, switched on before it was moved
    EXPECT_EQ(db.query("SELECT TRIM(RDB$CHARACTER_SET_NAME) AS C FROM RDB$DATABASE").first("C"), "ISO8859_1");
}

TEST_F(Creation, FailedBuildLeavesNoFileAndTheNextBuildSucceeds) {
    const std::string path = dir + "/new.fdb";
    std::vector<std::string> script = {"CREATE TABLE T (ID INTEGER);", "CREATE TABLE T (ID INTEGER);"};
    try {
        baseline::criaBanco(testdb::serverParams(path), ui, script);
        FAIL() << "the second CREATE TABLE must fail";
    } catch (const fb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("T"), std::string::npos);
    }
    // Neither name exists after the server refused the second CREATE TABLE T, and a build of the
    // same path right afterwards succeeds, so a failed build leaves nothing in the way.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(baseline::nomeTemporario(path)));

    script.pop_back();
    baseline::criaBanco(testdb::serverParams(path), ui, script);
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(Creation, UnknownStatementFailsTheBuildAndLeavesNothingAtThePath) {
    const std::string path = dir + "/new.fdb";
    // The runner refuses COMMIT itself, which shows up as baseline::ErroScript rather than a
    // server error. This failure also leaves nothing behind.
    EXPECT_THROW(baseline::criaBanco(testdb::serverParams(path), ui,
                                     {"CREATE TABLE T (ID INTEGER);", "COMMIT;", "CREATE TABLE U (ID INTEGER);"}),
                 baseline::ErroScript);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(baseline::nomeTemporario(path)));
}

TEST_F(Creation, LeftoverOfAKilledBuildIsReplacedAndAnExistingTargetIsNeverTouched) {
    const std::string path = dir + "/new.fdb";
    {  // what a killed build leaves: a temporary file, no database at the path
        std::ofstream(baseline::nomeTemporario(path)) << "half-built";
    }
    // The leftover temporary file does not block the build: it is replaced, and the temporary name
    // is gone afterwards.
    baseline::criaBanco(testdb::serverParams(path), ui, {"CREATE TABLE T (ID INTEGER);"});
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(baseline::nomeTemporario(path)));

    // A file that appeared at the path meanwhile stays as it is.
    const std::string other = dir + "/other.fdb";
    std::ofstream(other) << "not ours";
    // A build aimed at a file that already exists throws. The file's first line is then read back
    // to show it was not overwritten.
    EXPECT_THROW(baseline::criaBanco(testdb::serverParams(other), ui, {"CREATE TABLE T (ID INTEGER);"}),
                 std::exception);
    std::ifstream in(other);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "not ours");
}

TEST_F(Creation, MissingFolderFailsWithTheServerMessage) {
    try {
        baseline::criaBanco(testdb::serverParams(dir + "/no/such/folder/new.fdb"), ui,
                            {"CREATE TABLE T (ID INTEGER);"});
        FAIL();
    } catch (const fb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("new.fdb"), std::string::npos) << e.what();
    }
    // criaBanco does not create missing folders. The error comes from the server and names the
    // file.
    EXPECT_FALSE(fs::exists(dir + "/no"));
}

}  // namespace

namespace baseline {
// The embedded script's raw bytes, declared here so the test can inspect its encoding byte by
// byte.
extern const unsigned char kScript[];
extern const std::size_t kScriptSize;
}  // namespace baseline

namespace {

TEST(BaselineScript, CarriedAsIso8859_1WithOneAccentedCharacter) {
    std::vector<unsigned char> altos;
    // Bytes at 0x80 or above fall outside ASCII. In UTF-8 the "ã" would take two such bytes, so
    // exactly one high byte also shows the text is not stored as UTF-8.
    for (std::size_t i = 0; i < baseline::kScriptSize; ++i)
        if (baseline::kScript[i] >= 0x80) altos.push_back(baseline::kScript[i]);
    ASSERT_EQ(altos.size(), 1u);
    EXPECT_EQ(altos[0], 0xE3);  // the "ã" of "Não Definido"
    const auto linhas = baseline::baselineLines();
    ASSERT_GT(linhas.size(), 2255u);
    // The first line is a banner: a slash, 78 asterisks and a slash, 80 characters in all.
    EXPECT_EQ(linhas.front(), "/" + std::string(78, '*') + "/");
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "SET SQL DIALECT 3;"), linhas.end());
}

}  // namespace
