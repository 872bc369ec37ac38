// The access layer against a real server (and the embedded engine where the
// difference matters).
#include <gtest/gtest.h>

#include <filesystem>

#include "db/firebird.h"
#include "tests/support/testdb.h"

namespace {

// Opens through the server the empty database that testdb makes under `name`; each test passes its
// own name, so no two tests share a file.
fb::Attachment novo(const std::string& name) {
    return fb::Attachment::open(testdb::serverParams(testdb::emptyDatabase(name)));
}

TEST(FirebirdLayer, TriggerBodyWithColonVariablesReachesTheServerUnchanged) {
    auto db = novo("colon");
    db.execute("CREATE TABLE T (ID INTEGER, QTDE INTEGER)");
    db.execute("CREATE TABLE LOG_T (QTDE INTEGER)");
    // The body ends its lines with \r and reads and writes the :qtde variable; if the layer took
    // the colon names for parameters or touched the line ends, the trigger would not be created or
    // LOG_T would not hold the counts checked below.
    db.execute(
        "CREATE TRIGGER T_AI0 FOR T ACTIVE AFTER INSERT POSITION 0 AS\r"
        "declare variable qtde integer;\r"
        "begin\r"
        "  select count(*) from T into :qtde;\r"
        "  insert into LOG_T (QTDE) values (:qtde);\r"
        "end");
    db.execute("INSERT INTO T (ID) VALUES (1);");  // a trailing semicolon is accepted
    db.execute("  /* leading blanks and a comment */ INSERT INTO T (ID) VALUES (2)");
    // The AFTER INSERT trigger counts T with the new row already in, so the two inserts log 1 and
    // then 2.
    auto r = db.query("SELECT QTDE FROM LOG_T ORDER BY QTDE");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(*r.rows[0][0], "1");
    EXPECT_EQ(*r.rows[1][0], "2");
}

// What an observer hears: each committed change with its rows, in order,
// one call per transaction; never a query, a failed statement or a rollback.
TEST(FirebirdLayer, ObserverHearsCommittedChangesWithTheirRowsOnly) {
    // Keeps each call as one entry, so the count of entries is the count of committed transactions
    // heard.
    struct Ouvido : fb::Observador {
        std::vector<std::vector<Comando>> transacoes;
        void confirmados(const std::vector<Comando>& t) override { transacoes.push_back(t); }
    } ouvido;
    auto db = novo("observador");
    db.execute("CREATE TABLE T (ID INTEGER NOT NULL)");  // before: not heard
    db.observa(&ouvido);
    db.execute("INSERT INTO T (ID) VALUES (1)");
    // With T holding only 1, the union yields 2 and 3, so the server reports 2 rows for this one
    // statement.
    db.execute("INSERT INTO T SELECT ID + 1 FROM T UNION ALL SELECT ID + 2 FROM T");
    (void)db.query("SELECT COUNT(*) FROM T");
    // A NOT NULL violation fails, so the observer must hear nothing for it; neither the query
    // above nor the rolled-back DELETE below is heard either.
    EXPECT_THROW(db.execute("INSERT INTO T (ID) VALUES (NULL)"), fb::Error);
    {
        fb::Transaction t = db.begin();
        t.execute("DELETE FROM T");
        t.rollback();
    }
    {
        fb::Transaction t = db.begin();
        // Only 2 and 3 match ID > 1, giving 2 rows; the ALTER in the same transaction is reported
        // as DDL with 0 rows, and both arrive in one call at commit.
        t.execute("UPDATE T SET ID = ID * 10 WHERE ID > 1");
        t.execute("ALTER TABLE T ADD NOME VARCHAR(10)");
        t.commit();
    }
    db.execute("EXECUTE BLOCK AS BEGIN DELETE FROM T WHERE ID = 1; END");
    // Once the observer is removed, this DELETE is not heard, which keeps the count at four.
    db.observa(nullptr);
    db.execute("DELETE FROM T");
    using C = fb::Observador::Comando;
    const auto como = [](const std::vector<C>& t) {
        std::string s;
        for (const auto& c : t) s += c.sql + (c.ddl ? " [ddl] " : " ") + std::to_string(c.linhas) + "\n";
        return s;
    };
    // Four entries: the two single inserts, the UPDATE with the ALTER, and the block.
    ASSERT_EQ(ouvido.transacoes.size(), 4u);
    EXPECT_EQ(como(ouvido.transacoes[0]), "INSERT INTO T (ID) VALUES (1) 1\n");
    EXPECT_EQ(como(ouvido.transacoes[1]), "INSERT INTO T SELECT ID + 1 FROM T UNION ALL SELECT ID + 2 FROM T 2\n");
    EXPECT_EQ(como(ouvido.transacoes[2]),
              "UPDATE T SET ID = ID * 10 WHERE ID > 1 2\nALTER TABLE T ADD NOME VARCHAR(10) [ddl] 0\n");
    // a block is heard; the rows of its statements the server does not count for it
    ASSERT_EQ(ouvido.transacoes[3].size(), 1u);
    EXPECT_EQ(ouvido.transacoes[3][0].sql, "EXECUTE BLOCK AS BEGIN DELETE FROM T WHERE ID = 1; END");
    EXPECT_FALSE(ouvido.transacoes[3][0].ddl);
}

TEST(FirebirdLayer, FailingStatementCarriesTheServerMessageAndLeavesNothingBehind) {
    auto db = novo("failing");
    db.execute("CREATE TABLE T (ID INTEGER NOT NULL)");
    db.execute("CREATE EXCEPTION DEMO 'Já foi cadastrado'");
    db.execute(
        "CREATE TRIGGER T_AI0 FOR T ACTIVE AFTER INSERT POSITION 0 AS begin "
        "if (new.ID = 2) then exception DEMO; end");
    try {
        db.execute("INSERT INTO T VALUES (2)");
        FAIL() << "the insert should have been refused";
    } catch (const fb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Já foi cadastrado"), std::string::npos) << e.what();
    }
    // The trigger's exception fails the INSERT, and the row it had added is gone.
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM T").rows[0][0], "0");  // rolled back

    try {
        db.execute("SELECT * FROM NO_SUCH_TABLE");
        FAIL();
    } catch (const fb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
        EXPECT_EQ(e.sqlcode(), -204);
    }
}

TEST(FirebirdLayer, CommittedStatementIsSeenByTheNextAndByAnotherAttachment) {
    const std::string path = testdb::emptyDatabase("commit");
    auto a = fb::Attachment::open(testdb::serverParams(path));
    auto b = fb::Attachment::open(testdb::serverParams(path));
    // Each execute commits, so b, which was opened before the table existed, still sees the table
    // and its row.
    a.execute("CREATE TABLE T (ID INTEGER)");
    a.execute("INSERT INTO T VALUES (7)");
    EXPECT_EQ(b.query("SELECT ID FROM T").first("ID"), "7");
}

TEST(FirebirdLayer, AccentedTextsAreStoredAsIso8859_1Bytes) {
    auto db = novo("latin1");
    db.execute("CREATE TABLE T (S VARCHAR(40))");
    db.execute("CREATE EXCEPTION E_ACENTO 'Já foi cadastrado, QX Chão de Fábrica'");
    db.execute("INSERT INTO T VALUES ('Não Definido')");

    EXPECT_EQ(db.query("SELECT S FROM T").first("S"), "Não Definido");
    // The value has 12 characters; stored one byte per character it is 12 bytes, where UTF-8 would
    // make it 13.
    EXPECT_EQ(db.query("SELECT OCTET_LENGTH(S) AS N FROM T").first("N"), "12");
    // The second character is ã, which is the single byte 227 in ISO8859_1.
    EXPECT_EQ(db.query("SELECT ASCII_VAL(SUBSTRING(S FROM 2 FOR 1)) AS C FROM T").first("C"), "227");  // 0xE3

    // The catalogue keeps an exception's message as the bytes sent.
    auto m = db.query(
        "SELECT OCTET_LENGTH(RDB$MESSAGE) AS N, RDB$MESSAGE AS M FROM RDB$EXCEPTIONS "
        "WHERE RDB$EXCEPTION_NAME = 'E_ACENTO'");
    // The message has 37 characters, with á, ã and á one byte each; in UTF-8 it would be 40 bytes.
    EXPECT_EQ(m.first("N"), "37");
    EXPECT_EQ(m.first("M"), "Já foi cadastrado, QX Chão de Fábrica");
}

TEST(FirebirdLayer, ValuesComeBackAsTheServerRendersThem) {
    auto db = novo("values");
    auto r = db.query(
        "SELECT CAST(1.234 AS NUMERIC(10,5)) AS N, CAST(NULL AS INTEGER) AS Z, "
        "CAST('2026-01-31' AS DATE) AS D, 'abc' AS S FROM RDB$DATABASE");
    // NUMERIC(10,5) always comes back with five decimals, so 1.234 reads as 1.23400.
    EXPECT_EQ(r.first("N"), "1.23400");
    EXPECT_FALSE(r.first("Z").has_value());
    EXPECT_EQ(r.first("D"), "2026-01-31");
    EXPECT_EQ(r.first("s"), "abc");  // column names compare without case
    EXPECT_FALSE(r.first("MISSING").has_value());
}

TEST(FirebirdLayer, CreatedDatabaseHasTheRequestedOptions) {
    auto db = novo("options");
    auto r = db.query("SELECT MON$PAGE_SIZE AS PS, MON$SQL_DIALECT AS D, MON$FORCED_WRITES AS FW FROM MON$DATABASE");
    // These are the page size, dialect, forced writes and character set that testdb::emptyDatabase
    // asks for when it creates the file.
    EXPECT_EQ(r.first("PS"), "4096");
    EXPECT_EQ(r.first("D"), "3");
    EXPECT_EQ(r.first("FW"), "1");
    EXPECT_EQ(db.query("SELECT TRIM(RDB$CHARACTER_SET_NAME) AS C FROM RDB$DATABASE").first("C"), "ISO8859_1");
}

TEST(FirebirdLayer, EmbeddedEngineOpensAPlainPathWithoutAServer) {
    const std::string path = testdb::scratchDir() + "/embedded.fdb";
    fb::Params p;
    p.database = path;  // no host
    {
        auto db = fb::Attachment::create(p);
        db.execute("CREATE TABLE T (ID INTEGER)");
        db.execute("INSERT INTO T VALUES (3)");
    }
    p.password = "wrong password";  // the embedded engine does not check it
    auto db = fb::Attachment::open(p);
    EXPECT_EQ(db.query("SELECT ID FROM T").first("ID"), "3");
}

TEST(FirebirdLayer, WrongPasswordOverTheServerIsRefusedWithTheLibraryMessage) {
    auto p = testdb::serverParams(testdb::emptyDatabase("password"));
    p.password = "not-the-password";
    try {
        fb::Attachment::open(p);
        FAIL();
    } catch (const fb::Error& e) {
        // Only the word "password" is checked, so the exact wording of the client library's
        // message does not matter.
        EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
    }
}

TEST(FirebirdLayer, LatinConversionRoundTrips) {
    const std::string s = "Convertendo BD! ã é Ç ü";
    EXPECT_EQ(fb::fromLatin1(fb::toLatin1(s)), s);
    EXPECT_EQ(fb::toLatin1("ã").size(), 1u);
    // € has no Latin-1 byte and becomes "?", while ã above maps to exactly one byte.
    EXPECT_EQ(fb::toLatin1("€"), "?");  // outside Latin-1
}

}  // namespace
