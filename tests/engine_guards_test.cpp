// Guarded statement execution: the four forms, alerts and echo, on a small
// database of the test's own.
#include <gtest/gtest.h>

#include "engine/verificacoes/probes.h"
#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace {

// Each test gets a Harness named after itself and its own empty database read through ToRv.ini,
// with connections open. It also gets table T, where A is NOT NULL and B is VARCHAR(10). Version 7
// is set here, and that is what the first alert line of a failure shows.
class Guards : public ::testing::Test {
protected:
    testdb::Harness h{::testing::UnitTest::GetInstance()->current_test_info()->name(), false};
    void SetUp() override {
        h.writeIni(
            testdb::emptyDatabase(std::string("g_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        h.conv.leINI();
        h.conv.abreConexoes();
        h.conv.vgb_Cur_Atu = 7;
        h.db().execute("CREATE TABLE T (A INTEGER NOT NULL, B VARCHAR(10))");
    }
    // excecoes stays empty until the first failure, so an empty optional counts as no alerts.
    size_t alertas() const { return h.conv.excecoes ? h.conv.excecoes->size() : 0; }
    // Returns the first column of the first row, with NULL shown as "<null>"; at() throws when the
    // query returns no row.
    std::string um(const std::string& sql) { return h.db().query(sql).rows.at(0).at(0).value_or("<null>"); }
};

// With a table, a column and a domain, ExecSql runs the statement, echoing it once, only when the
// probe finds no match. Cases run in order, so the second sees the C added by the first. T ends
// with A, B, C and D2, the four columns counted below.
TEST_F(Guards, ColumnFormRunsOnlyWhenTheColumnIsAbsent) {
    struct Caso {
        std::string sql, tab, campo, dom;
        bool roda;
    };
    const std::vector<Caso> casos = {
        {"ALTER TABLE T ADD C INTEGER", "t", "c", "", true},         // absent: runs
        {"ALTER TABLE T ADD C INTEGER", "t", "c", "", false},        // lower-case names upper-cased: skipped
        {"CREATE TABLE T (X INTEGER)", "T", "", "", false},          // table exists
        {"CREATE TABLE U (X INTEGER)", "U", "", "", true},           // table absent
        {"CREATE TABLE \"O'B\" (X INTEGER)", "O'B", "X", "", true},  // a quote in a name keeps the probe valid
        {"CREATE TABLE \"O'B\" (X INTEGER)", "O'B", "X", "", false},
        {"ALTER TABLE T ADD D2 INTEGER", "T", "A", "NO_SUCH_DOMAIN", true},  // column of another domain: runs
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql + " / " + c.tab + "." + c.campo);
        const auto antes = h.ui.echoes.size();
        h.conv.ExecSql(c.sql, c.tab, c.campo, c.dom);
        EXPECT_EQ(h.ui.echoes.size() - antes, c.roda ? 1u : 0u);
        if (c.roda) {
            EXPECT_EQ(h.ui.echoes.back(), c.sql + "\r\n");
        }
    }
    EXPECT_EQ(alertas(), 0u);
    EXPECT_EQ(um("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T'"), "4");
}

// A domain no column uses counts as absent, so the second CREATE runs and fails. It adds three
// alert entries: the version line, the server message naming SIMNAO, and 129 dashes. Once column S
// uses the domain, the third call is skipped and the count stays 3.
TEST_F(Guards, DomainUsedByNoColumnIsCreatedAgainAndFailsAsAnAlert) {
    h.conv.ExecSql("CREATE DOMAIN SIMNAO CHAR(1)", "", "", "SIMNAO");
    h.conv.ExecSql("CREATE DOMAIN SIMNAO CHAR(1)", "", "", "SIMNAO");
    ASSERT_EQ(alertas(), 3u);
    const auto& e = *h.conv.excecoes;
    EXPECT_EQ(e[0], "Ver. Atualizada: 7");
    EXPECT_NE(e[1].find("SIMNAO"), std::string::npos) << e[1];
    EXPECT_EQ(e[2], std::string(129, '-'));
    EXPECT_EQ(h.ui.echoes.size(), 1u);  // the failed statement is not echoed

    h.db().execute("ALTER TABLE T ADD S SIMNAO");  // now a column uses it
    h.conv.ExecSql("CREATE DOMAIN SIMNAO CHAR(1)", "", "", "SIMNAO");
    EXPECT_EQ(alertas(), 3u);
}

// With a table, a constraint name and a type char, ExecSql looks the constraint up by name. FK_F_T
// is found from F and from the table it references, but not from NOKEYS. A primary key under
// another name is not found.
TEST_F(Guards, ConstraintFormsFindKeysByName) {
    h.db().execute("ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A)");
    h.db().execute("CREATE TABLE F (A INTEGER)");
    h.db().execute("ALTER TABLE F ADD CONSTRAINT FK_F_T FOREIGN KEY (A) REFERENCES T (A)");
    h.db().execute("CREATE TABLE NOKEYS (A INTEGER)");

    struct Caso {
        std::string tab, chave;
        char tipo;
        bool roda;
    };
    const std::vector<Caso> casos = {
        {"F", "FK_F_T", 'F', false},      // on the table that holds it
        {"T", "FK_F_T", 'F', false},      // on the referenced table
        {"NOKEYS", "FK_F_T", 'F', true},  // a table without any constraint finds nothing
        {"F", "fk_other", 'F', true},    {"T", "PK_T", 'P', false},
        {"T", "PK_T_1", 'P', true},  // a primary key under another name counts as absent
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tab + " " + c.chave);
        const auto antes = h.ui.echoes.size() + alertas();
        // The case's index names the added column, X0 to X5, so each statement that runs adds a
        // new column rather than repeating one.
        h.conv.ExecSql("ALTER TABLE NOKEYS ADD X" + std::to_string(&c - casos.data()) + " INTEGER", c.tab, c.chave,
                       c.tipo);
        EXPECT_EQ(h.ui.echoes.size() + alertas() - antes, c.roda ? 1u : 0u);
    }
}

// The first call finds no generator and creates it. The second finds GEN_T_ID, since the probe
// upper-cases the name as sondaGerador shows below, and is skipped.
TEST_F(Guards, GeneratorFormSkipsAnExistingGenerator) {
    h.conv.ExecSql("CREATE GENERATOR GEN_T_ID", "gen_t_id", true);
    h.conv.ExecSql("CREATE GENERATOR GEN_T_ID", "GEN_T_ID", true);
    EXPECT_EQ(h.ui.echoes.size(), 1u);
    EXPECT_EQ(alertas(), 0u);
}

// Each failure appends its version line, message and dashes. The first failure fills entries 0 to
// 2 under version 7 and the second fills 3 to 5 under version 8. The valid insert after them still
// runs, leaving one row.
TEST_F(Guards, FailuresBecomeAlertsInOrderAndTheRunGoesOn) {
    h.conv.ExecSql("ALTER TABLE NO_SUCH ADD X INTEGER");
    h.conv.vgb_Cur_Atu = 8;
    h.conv.ExecSql("INSERT INTO T (A) VALUES (NULL)");
    h.conv.ExecSql("INSERT INTO T (A) VALUES (1)");
    ASSERT_EQ(alertas(), 6u);
    const auto& e = *h.conv.excecoes;
    EXPECT_EQ(e[0], "Ver. Atualizada: 7");
    EXPECT_NE(e[1].find("NO_SUCH"), std::string::npos);
    EXPECT_EQ(e[3], "Ver. Atualizada: 8");
    EXPECT_NE(e[4].find("A"), std::string::npos);
    EXPECT_EQ(e[5], std::string(129, '-'));
    EXPECT_EQ(um("SELECT COUNT(*) FROM T"), "1");
}

TEST_F(Guards, StatementTextIsSentAndEchoedAsCrLfLines) {
    // A bare CR, a bare LF and a CRLF all become CRLF in the echo, and a CRLF is added at the end.
    // The server accepts the text and stores 'x'.
    h.conv.ExecSql("INSERT INTO T (A, B)\rVALUES (5,\n 'x')\r\n;");
    ASSERT_EQ(h.ui.echoes.size(), 1u);
    EXPECT_EQ(h.ui.echoes[0], "INSERT INTO T (A, B)\r\nVALUES (5,\r\n 'x')\r\n;\r\n");
    EXPECT_EQ(um("SELECT B FROM T"), "x");
}

TEST_F(Guards, FailingProbeIsNotCaught) {
    // With the main connection closed, the probe itself fails. Its fb::Error leaves ExecSql
    // instead of becoming an alert, and no alert list is started.
    h.dm.fechaPrincipal();
    EXPECT_THROW(h.conv.ExecSql("ALTER TABLE T ADD C INTEGER", "T", "C", ""), fb::Error);
    EXPECT_FALSE(h.conv.excecoes.has_value());
}

TEST_F(Guards, SystemTableWriteIsReplacedByItsDdlWhereTheServerRefusesIt) {
    auto s = steps::sistema(
        "UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = NULL WHERE RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = 'A'",
        {"ALTER TABLE T ALTER A DROP NOT NULL"});
    // The system-table UPDATE is not echoed; only the replacing ALTER is, with no alert. The later
    // NULL insert shows that NOT NULL was dropped from A.
    h.conv.executaItem(s);
    EXPECT_EQ(alertas(), 0u);
    ASSERT_EQ(h.ui.echoes.size(), 1u);
    EXPECT_EQ(h.ui.echoes[0], "ALTER TABLE T ALTER A DROP NOT NULL\r\n");
    h.db().execute("INSERT INTO T (A) VALUES (NULL)");
    EXPECT_EQ(um("SELECT COUNT(*) FROM T WHERE A IS NULL"), "1");

    // Any other failure of the original text stays an alert.
    h.conv.executaItem(steps::sistema("UPDATE NO_SUCH SET X = 1", {"ALTER TABLE T ALTER A SET NOT NULL"}));
    EXPECT_EQ(alertas(), 3u);
}

TEST_F(Guards, SecurityStatementLeavesTheSecurityConnectionClosed) {
    steps::Statement s = steps::sql("update UCTABRIGHTS set UCMODULE = 'QX Chão de Fábrica' ");
    // The statement goes to QXPLENUC.FDB in the test folder. The update has no WHERE, so all three
    // rows of its UCTABRIGHTS get the module, and the connection is closed afterwards.
    s.noBancoSenhas = true;
    h.conv.executaItem(s);
    EXPECT_FALSE(h.dm.conSenhas.isOpen());
    EXPECT_EQ(alertas(), 0u);
    auto sec = fb::Attachment::open(testdb::serverParams(h.dir + "QXPLENUC.FDB"));
    EXPECT_EQ(sec.query("SELECT COUNT(*) AS N FROM UCTABRIGHTS WHERE UCMODULE = 'QX Chão de Fábrica'").first("N"), "3");

    s.sql = "update NO_SUCH_TABLE set X = 1";
    // A failing security statement also closes that connection and becomes three alert entries.
    h.conv.executaItem(s);
    EXPECT_FALSE(h.dm.conSenhas.isOpen());
    EXPECT_EQ(alertas(), 3u);
    // and the next statement goes to the production database again
    h.conv.ExecSql("ALTER TABLE T ADD AFTER_SEC INTEGER");
    EXPECT_EQ(um("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'AFTER_SEC'"), "1");
}

TEST(Probes, TextsAreTheOnesTheCatalogueExpects) {
    // literalNome upper-cases the ASCII letters, doubles the quote, leaves é as it is and wraps
    // the name in single quotes.
    EXPECT_EQ(engine::literalNome("op_x'é"), "'OP_X''é'");
    // The generator probe's lines are padded and separated by bare CRs, with the name upper-cased.
    EXPECT_EQ(engine::sondaGerador("g"),
              " SELECT RDB$GENERATOR_NAME                 \r FROM RDB$GENERATORS                       \r"
              " WHERE                                     \r RDB$GENERATOR_NAME='G';");
    const std::string p = engine::sondaChave("T", "PK_T", 'P');
    EXPECT_EQ(p.substr(p.rfind('\r') + 1), "        (RDB$CONSTRAINT_NAME='PK_T')");
}

}  // namespace
