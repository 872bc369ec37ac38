// The two stored procedures that a new database offers the host application,
// with their real bodies: ATUALIZA_MOVIM fills the document reference of the
// stock movements, P_CRIA_TABELA adds a column when it is missing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/firebird.h"
#include "tests/support/rows.h"

namespace {

using rows::Cols;
using rows::insertRow;
using rows::text;
using rows::Value;

fb::Attachment freshCopy() { return rows::freshCopyForTest("proc_"); }

// Only trailing blanks are removed, so a padded 'U1  ' compares as "U1". A value made only of
// blanks turns into "", which is why the single-blank SERIE of the sales order is checked without
// this helper.
std::string trimmed(const Value& v) {
    std::string s = text(v);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Quotes a value as an SQL string literal by doubling each single quote, so O'X becomes 'O''X'.
// Double quotes pass through untouched, which lets a column name holding double quotes reach
// P_CRIA_TABELA exactly as written.
std::string literal(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// ---------------------------------------------------------------------------
// ATUALIZA_MOVIM

void documentFixture(fb::Attachment& db) {
    // Every document row and every movement below uses movement type 'V1'.
    db.execute("INSERT INTO TIPOMOV (CODIGO_TM, DESC_TM, SINAL_TM, USUARIO) VALUES ('V1', 'VENDA', 4, 'T')");
    // Seller 3 is the one movement 7 points at.
    db.execute("INSERT INTO VENDEDOR (CODIGO_VEN, NOME_VEN, SR_RECNO) VALUES (3, 'VENDEDOR', 3)");
    // customer and supplier 5 of the documents
    db.execute("INSERT INTO CLIENTES (CODIGO_CLI, NOME_CLI, USUARIO) VALUES (5, 'CLIENTE', 'T')");
    // insertRow takes pairs of a column and an SQL literal, so text values carry their own quotes,
    // as in the document rows below.
    insertRow(db, "FORNECED", {{"SR_RECNO", "5"}, {"CODIGO_FOR", "5"}});
}

// A stock movement without a document reference (NO_REG would default to 0);
// its record number is its code.
void movim(fb::Attachment& db, int id, int nf, const char* data, const char* vendedor = "NULL") {
    // NO_REG is written as an explicit NULL, the state ATUALIZA_MOVIM fills in. The seller goes in
    // as raw SQL text: the default "NULL" leaves it empty and "3" names seller 3. CODFOR 5 and
    // type 'V1' tie every movement to the fixture.
    db.execute("INSERT INTO MOVIM (SR_RECNO, NF, DATMOV, TIPOMOV, CODFOR, VENDEDOR, NO_REG, USUARIO) VALUES (" +
               std::to_string(id) + ", " + std::to_string(nf) + ", '" + data + "', 'V1', 5, " + vendedor +
               ", NULL, 'T')");
}

TEST(BaselineProcedures, AtualizaMovimFindsTheDocumentOfEachMovement) {
    fb::Attachment db = freshCopy();
    // The fixture supplies the movement type, the seller and customer and supplier 5 that the
    // documents and movements refer to.
    documentFixture(db);
    // One document of each kind; the record numbers of the copying tables are their codes.
    insertRow(db, "SINFU1",
              {{"SR_RECNO", "701"},
               {"CODIGO_NF", "11"},
               {"DATA_NF", "'2024-02-01'"},
               {"NATOPER_NF", "'V1'"},
               {"CODCLI_NF", "5"},
               {"SERIE_NF", "'U1'"}});
    // This second invoice has the number and date of single-item invoice 701 but series S9.
    // Movement 1 still ends with U1 and 701, so the single-item invoice is the match that stays.
    insertRow(db, "SINF",
              {{"SR_RECNO", "702"}, {"CODIGO_NF", "11"}, {"DATA_NF", "'2024-02-01'"}, {"SERIE_NF", "'S9'"}});
    insertRow(db, "SINF",
              {{"SR_RECNO", "703"}, {"CODIGO_NF", "12"}, {"DATA_NF", "'2024-02-02'"}, {"SERIE_NF", "'S1'"}});
    // The incoming invoice carries number 13, supplier 5 and the date of movement 3; its expected
    // reference is record 704 with type 1.
    insertRow(db, "SINFENT2",
              {{"SR_RECNO", "704"},
               {"TP_MOV_NF", "'V1'"},
               {"NUMERO_NF", "13"},
               {"COD_FOR_NF", "5"},
               {"DT_ENT_NF", "'2024-02-03'"},
               {"DATA_NF", "'2024-02-03'"},
               {"SERIE_NF", "'E1'"}});
    // The sales order row has no document number. Movement 4 carries 705 in NF, the order's record
    // number, and gets NO_REG 705 with type 5.
    insertRow(db, "SIPVENDA",
              {{"SR_RECNO", "705"}, {"COD_TM_PVE", "'V1'"}, {"DATA_PVE", "'2024-02-04'"}, {"CDCLI_PVE", "5"}});
    // For the consumer invoice the expected NO_REG is its code 15, not its record number 706,
    // unlike the other documents.
    insertRow(db, "SINFUM",
              {{"SR_RECNO", "706"},
               {"NATOPER_NF", "'V1'"},
               {"DATA_NF", "'2024-02-05'"},
               {"CODIGO_NF", "15"},
               {"CODCLI_NF", "5"},
               {"SERIE_NF", "'M1'"}});

    movim(db, 1, 11, "2024-02-01");       // single-item invoice; the invoice of pass 2 matches too
    movim(db, 2, 12, "2024-02-02");       // invoice
    movim(db, 3, 13, "2024-02-03");       // incoming invoice
    movim(db, 4, 705, "2024-02-04");      // sales order
    movim(db, 5, 15, "2024-02-05");       // consumer invoice
    movim(db, 6, 99, "2024-02-06");       // nothing, no seller
    movim(db, 7, 98, "2024-02-06", "3");  // nothing, with a seller
    movim(db, 8, 12, "2024-02-02");       // already referenced: left alone
    // Movement 8 goes in without a reference like the others and gets one afterwards, so the
    // procedure finds NO_REG already set. ZZ, 555 and 9 match no document, so any overwrite would
    // show.
    db.execute("UPDATE MOVIM SET SERIE = 'ZZ', NO_REG = 555, TIPO_REG = 9 WHERE CODIGO_MOV = 8");

    // A single call has to settle all eight movements.
    ASSERT_NO_THROW(db.execute("EXECUTE PROCEDURE ATUALIZA_MOVIM"));

    // std::nullopt marks an expected NULL. Movement 6, with no seller, gets an empty series and
    // zeros, while movement 7, with seller 3, keeps NULLs.
    const struct {
        int id;
        Value serie, noReg, tipoReg;
    } expected[] = {
        {1, "U1", "701", "3"},
        {2, "S1", "703", "2"},
        {3, "E1", "704", "1"},
        {4, " ", "705", "5"},
        {5, "M1", "15", "4"},
        {6, "", "0", "0"},
        {7, std::nullopt, std::nullopt, std::nullopt},
        {8, "ZZ", "555", "9"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE("movement " + std::to_string(e.id));
        // The casts return NO_REG and TIPO_REG as plain integers, so 701 compares as "701"
        // whatever scale the columns are stored with.
        const fb::Result r = db.query(
            "SELECT SERIE, CAST(NO_REG AS BIGINT) AS NO_REG, CAST(TIPO_REG AS INTEGER) AS TIPO_REG FROM MOVIM"
            " WHERE CODIGO_MOV = " +
            std::to_string(e.id));
        ASSERT_EQ(r.rows.size(), 1u);
        // The single blank is compared untrimmed, because trimmed would turn it into "" and make
        // it look like movement 6.
        if (e.serie && *e.serie == " ") {
            EXPECT_EQ(r.first("SERIE"), " ");  // a single blank, as the sales order writes it
        } else if (e.serie) {
            EXPECT_EQ(trimmed(r.first("SERIE")), *e.serie);
        } else {
            EXPECT_FALSE(r.first("SERIE").has_value());
        }
        // Optionals are compared here, so an expected NULL also fails when a value came back.
        EXPECT_EQ(r.first("NO_REG"), e.noReg);
        EXPECT_EQ(r.first("TIPO_REG"), e.tipoReg);
    }
}

TEST(BaselineProcedures, AtualizaMovimStopsAtAnAmbiguousDocument) {
    fb::Attachment db = freshCopy();
    documentFixture(db);
    // Two invoices of one number and date in different series.
    insertRow(db, "SINF", {{"SR_RECNO", "801"}, {"CODIGO_NF", "21"}, {"DATA_NF", "'2024-02-07'"}, {"SERIE_NF", "'A'"}});
    insertRow(db, "SINF", {{"SR_RECNO", "802"}, {"CODIGO_NF", "21"}, {"DATA_NF", "'2024-02-07'"}, {"SERIE_NF", "'B'"}});
    movim(db, 1, 21, "2024-02-07");
    // Movement 2 matches nothing, so on its own it would get an empty series and zeros, as
    // movement 6 does in the test above.
    movim(db, 2, 99, "2024-02-08");
    EXPECT_THROW(db.execute("EXECUTE PROCEDURE ATUALIZA_MOVIM"), fb::Error);
    // Nothing of the failed call stays.
    const fb::Result r = db.query("SELECT COUNT(*) FROM MOVIM WHERE NO_REG IS NOT NULL");
    EXPECT_EQ(r.rows.at(0)[0], "0");
}

// ---------------------------------------------------------------------------
// P_CRIA_TABELA

std::vector<std::string> columnsOf(fb::Attachment& db, const std::string& table) {
    // Names come back in field position order with trailing blanks removed, so the list can be
    // compared with what P_CRIA_TABELA appends. The table name goes through literal and is matched
    // exactly, upper and lower case included.
    const fb::Result r =
        db.query("SELECT TRIM(TRAILING FROM RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " +
                 literal(table) + " ORDER BY RDB$FIELD_POSITION");
    std::vector<std::string> out;
    for (const fb::Row& row : r.rows) out.push_back(*row[0]);
    return out;
}

TEST(BaselineProcedures, CriaTabelaAddsAMissingColumnAndKeepsNamesQuoted) {
    fb::Attachment db = freshCopy();
    // This snapshot of the copy's own columns is the start of every expected list below.
    const std::vector<std::string> before = columnsOf(db, "OP_PARAM");

    const struct {
        const char* tab;
        const char* col;
        const char* type;
        bool fails;
        const char* added;  // column that appears in OP_PARAM, nullptr for none
    } cases[] = {
        {"OP_PARAM", "COL_NOVA", "INTEGER", false, "COL_NOVA"},
        {"OP_PARAM", "COL_NOVA", "VARCHAR(5)", false, nullptr},  // present: nothing happens
        {"OP_PARAM", "VER_CV", "VARCHAR(5)", false, nullptr},
        {"OP_PARAM", "col_minuscula", "SMALLINT", false, "col_minuscula"},  // the name as given
        {"OP_PARAM", "COM_PADRAO", "VARCHAR(10) DEFAULT 'X'", false, "COM_PADRAO"},
        // a double quote in a name stays part of the name
        {"OP_PARAM", "A\" INTEGER, ADD \"B", "VARCHAR(3)", false, "A\" INTEGER, ADD \"B"},
        {"OP_PARAM\" ADD \"Z", "W", "INTEGER", true, nullptr},
        {"op_param", "W", "INTEGER", true, nullptr},  // the name must be exact
        {"OP_PARAM", "W", "NAO_E_TIPO", true, nullptr},
    };
    // expected grows by one name for each case that adds a column, so new columns must appear at
    // the end and in call order.
    std::vector<std::string> expected = before;
    // The cases share one database and run in order, so the second COL_NOVA call finds the column
    // the first one made.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " / " + c.col + " / " + c.type);
        const std::string sql =
            "EXECUTE PROCEDURE P_CRIA_TABELA(" + literal(c.tab) + ", " + literal(c.col) + ", " + literal(c.type) + ")";
        if (c.fails) {
            EXPECT_THROW(db.execute(sql), fb::Error);
        } else {
            EXPECT_NO_THROW(db.execute(sql));
        }
        if (c.added) expected.push_back(c.added);
        // The whole list is compared after every call, so a failing call that still added a column
        // shows up at once.
        EXPECT_EQ(columnsOf(db, "OP_PARAM"), expected);
    }

    // The type text went in as given.
    const fb::Result r = db.query(
        "SELECT TRIM(TRAILING FROM RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(100))"
        "  FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
        " WHERE RF.RDB$RELATION_NAME = 'OP_PARAM'"
        "   AND RF.RDB$FIELD_NAME IN ('COL_NOVA', 'col_minuscula', 'COM_PADRAO', 'A\" INTEGER, ADD \"B')"
        " ORDER BY RF.RDB$FIELD_POSITION");
    // The rows come in position order: COL_NOVA, col_minuscula, COM_PADRAO, then the name with
    // double quotes. That last column was declared VARCHAR(3) and also reads 37.
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(text(r.rows[0][1]), "8");   // INTEGER
    EXPECT_EQ(text(r.rows[1][1]), "7");   // SMALLINT
    EXPECT_EQ(text(r.rows[2][1]), "37");  // VARCHAR
    // The default is stored as its source text, keyword included.
    EXPECT_EQ(text(r.rows[2][2]), "DEFAULT 'X'");
    EXPECT_EQ(text(r.rows[3][1]), "37");

    // The new columns are usable; the existing row reads them as null or their default.
    const fb::Result row =
        db.query("SELECT COL_NOVA, \"col_minuscula\", COM_PADRAO, \"A\"\" INTEGER, ADD \"\"B\" FROM OP_PARAM");
    ASSERT_EQ(row.rows.size(), 1u);
    // Index 2, COM_PADRAO, is not checked. The other three new columns read NULL in the single row
    // OP_PARAM already holds.
    EXPECT_FALSE(row.rows[0][0].has_value());
    EXPECT_FALSE(row.rows[0][1].has_value());
    EXPECT_FALSE(row.rows[0][3].has_value());
}

TEST(BaselineProcedures, ParametersOfTheRealBodies) {
    fb::Attachment db = freshCopy();
    const fb::Result r = db.query(
        "SELECT TRIM(P.RDB$PROCEDURE_NAME), TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE,"
        "       F.RDB$CHARACTER_LENGTH, COALESCE(P.RDB$NULL_FLAG, 0)"
        "  FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE"
        " WHERE P.RDB$PROCEDURE_NAME IN ('ATUALIZA_MOVIM', 'P_CRIA_TABELA')"
        " ORDER BY 1, P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER");
    // Only P_CRIA_TABELA rows are expected, so ATUALIZA_MOVIM declares no parameters. Each of the
    // three is an input (type 0) of field type 37, length 500, with the null flag set; COALESCE
    // turns a missing flag into 0, so a parameter without one would read "0".
    const std::vector<std::vector<std::string>> expected = {
        {"P_CRIA_TABELA", "TAB_NAME", "0", "37", "500", "1"},
        {"P_CRIA_TABELA", "COL_NAME", "0", "37", "500", "1"},
        {"P_CRIA_TABELA", "DATA_TYPE", "0", "37", "500", "1"},
    };
    ASSERT_EQ(r.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t j = 0; j < expected[i].size(); ++j) EXPECT_EQ(text(r.rows[i][j]), expected[i][j]);

    // The placeholders are gone.
    const fb::Result src = db.query(
        "SELECT TRIM(RDB$PROCEDURE_NAME), CAST(RDB$PROCEDURE_SOURCE AS VARCHAR(8000)) FROM RDB$PROCEDURES"
        " WHERE RDB$PROCEDURE_NAME IN ('ATUALIZA_MOVIM', 'P_CRIA_TABELA') ORDER BY 1");
    // Ordered by name, row 0 is ATUALIZA_MOVIM and row 1 is P_CRIA_TABELA. The searches are lower
    // case, so the stored source must use these words in lower case.
    ASSERT_EQ(src.rows.size(), 2u);
    EXPECT_NE(text(src.rows[0][1]).find("update movim"), std::string::npos);
    EXPECT_NE(text(src.rows[1][1]).find("execute statement"), std::string::npos);
}

}  // namespace
