// The host application's own tables in a newly created database: the tables
// that are fixed column by column (the record layer's bookkeeping tables and
// the few that show the conventions), the width of every other table, the
// record-number column SR_RECNO and its exceptions, the deletion mark, and the
// columns of special types (XML text, blobs, a collation, a timestamp,
// reserved-word names).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/firebird.h"
#include "tests/support/catalog.h"
#include "tests/support/testdb.h"

namespace {

// One expected column of a table given in full; type is compared with the domain the column uses,
// or with its own type when it is declared with a plain type.
struct GivenColumn {
    const char* table;
    const char* column;
    const char* type;  // domain name, or the plain type the column is declared with
    bool notNull;      // NOT NULL on the column itself
};

// In column order; ECF03 to ECF10 repeat the layout of ECF02.
const GivenColumn kGivenColumns[] = {
    {"SR_MGMNTTABLES", "TABLE_", "CHAR(50)", false},
    {"SR_MGMNTTABLES", "SIGNATURE_", "CHAR(20)", false},
    {"SR_MGMNTTABLES", "CREATED_", "CHAR(20)", false},
    {"SR_MGMNTTABLES", "TYPE_", "CHAR(30)", false},
    {"SR_MGMNTTABLES", "REGINFO_", "CHAR(15)", false},

    {"SR_MGMNTINDEXES", "TABLE_", "CHAR(50)", false},
    {"SR_MGMNTINDEXES", "SIGNATURE_", "CHAR(20)", false},
    {"SR_MGMNTINDEXES", "IDXNAME_", "CHAR(64)", false},
    {"SR_MGMNTINDEXES", "PHIS_NAME_", "CHAR(64)", false},
    {"SR_MGMNTINDEXES", "IDXKEY_", "VARCHAR(254)", false},
    {"SR_MGMNTINDEXES", "IDXFOR_", "VARCHAR(254)", false},
    {"SR_MGMNTINDEXES", "IDXCOL_", "CHAR(3)", false},
    {"SR_MGMNTINDEXES", "TAG_", "CHAR(30)", false},
    {"SR_MGMNTINDEXES", "TAGNUM_", "CHAR(6)", false},

    {"SR_MGMNTCONSTRAINTS", "SOURCETABLE_", "CHAR(50)", false},
    {"SR_MGMNTCONSTRAINTS", "TARGETTABLE_", "CHAR(50)", false},
    {"SR_MGMNTCONSTRAINTS", "CONSTRNAME_", "CHAR(50)", false},
    {"SR_MGMNTCONSTRAINTS", "CONSTRTYPE_", "CHAR(2)", false},

    {"SR_MGMNTCONSTRSRCCOLS", "SOURCETABLE_", "CHAR(50)", false},
    {"SR_MGMNTCONSTRSRCCOLS", "CONSTRNAME_", "CHAR(50)", false},
    {"SR_MGMNTCONSTRSRCCOLS", "ORDER_", "CHAR(2)", false},
    {"SR_MGMNTCONSTRSRCCOLS", "SOURCECOLUMN_", "CHAR(50)", false},

    {"SR_MGMNTCONSTRTGTCOLS", "SOURCETABLE_", "CHAR(50)", false},
    {"SR_MGMNTCONSTRTGTCOLS", "CONSTRNAME_", "CHAR(50)", false},
    {"SR_MGMNTCONSTRTGTCOLS", "ORDER_", "CHAR(2)", false},
    {"SR_MGMNTCONSTRTGTCOLS", "TARGETCOLUMN_", "CHAR(50)", false},

    {"SR_MGMNTLANG", "TABLE_", "CHAR(18)", false},
    {"SR_MGMNTLANG", "COLUMN_", "CHAR(50)", false},
    {"SR_MGMNTLANG", "TYPE_", "CHAR(1)", false},
    {"SR_MGMNTLANG", "LEN_", "CHAR(8)", false},
    {"SR_MGMNTLANG", "DEC_", "CHAR(8)", false},

    {"SR_MGMNTLOCKS", "LOCK_", "CHAR(250)", true},
    {"SR_MGMNTLOCKS", "WSID_", "CHAR(250)", true},
    {"SR_MGMNTLOCKS", "SPID_", "DECIMAL(8,0)", false},
    {"SR_MGMNTLOCKS", "LOGIN_TIME_", "TIMESTAMP", false},

    {"SR_MGMNTVERSION", "VERSION_", "CHAR(18)", false},
    {"SR_MGMNTVERSION", "SIGNATURE_", "CHAR(20)", false},

    {"SECTSPED", "CONTA", "CHAR(19)", false},
    {"SECTSPED", "DESCRICAO", "CHAR(60)", false},
    {"SECTSPED", "SR_RECNO", "DECIMAL(15,0)", true},
    {"SECTSPED", "SR_DELETED", "CHAR(1)", true},

    {"TBCNAE", "COCNAE", "CHAR(7)", false},
    {"TBCNAE", "NOCNAE", "CHAR(200)", false},
    {"TBCNAE", "SR_RECNO", "DECIMAL(15,0)", true},
    {"TBCNAE", "SR_DELETED", "CHAR(1)", true},

    {"SIESTEST", "CODIGO_EST", "COD_ESTADO", true},
    {"SIESTEST", "UF_EST", "ESTADO", false},
    {"SIESTEST", "NOME_EST", "VARCHAR(20)", false},
    {"SIESTEST", "ALIQ_EST", "ALIQ", false},
    {"SIESTEST", "ALIQ_IPI", "ALIQ", false},
    {"SIESTEST", "REDUC_EST", "CHAR(1)", false},
    {"SIESTEST", "USUARIO", "USUARIO", false},
    {"SIESTEST", "SR_RECNO", "DECIMAL(15,0)", true},
    {"SIESTEST", "INS_SUBST", "INS_SUBSTITUTO", false},
    {"SIESTEST", "REDST_ITM", "TX_REDUCAO", false},

    {"ECF01", "CONTROLE", "CONTROLE_ECF", true},
    {"ECF01", "CODIGO", "COD_PRODUTO", false},
    {"ECF01", "DESCRICAO", "DESCRICAO", false},
    {"ECF01", "UNIDADE", "UNIDADE", false},
    {"ECF01", "QTDE", "QTDE", false},
    {"ECF01", "VR_VENDA", "VALORES", false},
    {"ECF01", "VR_TOT", "VALORES", false},
    {"ECF01", "DATA", "DATA_REGISTRO", true},
    {"ECF01", "HORA", "HORA", true},
    {"ECF01", "SR_RECNO", "DECIMAL(15,0)", true},

    {"ECF02", "CONTROLE", "DECIMAL(3,0)", false},
    {"ECF02", "CODIGO", "CHAR(14)", false},
    {"ECF02", "DESCRICAO", "CHAR(28)", false},
    {"ECF02", "UNIDADE", "CHAR(2)", false},
    {"ECF02", "QTDE", "DECIMAL(15,3)", false},
    {"ECF02", "VR_VENDA", "DECIMAL(15,3)", false},
    {"ECF02", "VR_TOT", "DECIMAL(15,2)", false},
    {"ECF02", "DATA", "DATE", false},
    {"ECF02", "HORA", "CHAR(8)", false},
    {"ECF02", "SR_RECNO", "DECIMAL(15,0)", true},
};
// One entry of kFamilyWidths: only the column count is checked for these tables, not their layout.
struct TableWidth {
    const char* table;
    int columns;
};

// The number of columns of every other host table.
const TableWidth kFamilyWidths[] = {
    {"AGENDA", 11},
    {"ATEND_CATEGORIA", 2},
    {"ATEND_FUNCIONARIO", 8},
    {"ATEND_MOVIMENTO", 17},
    {"ATEND_SERVICO", 3},
    {"CTCHAVES", 5},
    {"CTCONTAS", 13},
    {"CTCONTG", 15},
    {"CTDEMOST", 10},
    {"CTFILIAL", 4},
    {"CTHISTOR", 7},
    {"CTLANCAM", 15},
    {"CTLANG", 16},
    {"CTPART", 16},
    {"CXCONTAS", 6},
    {"CXHIST", 5},
    {"CXLANC", 16},
    {"CEDENTE", 31},
    {"CFCAIXA", 7},
    {"COBGER", 17},
    {"COBRANCA", 16},
    {"REMESSA", 3},
    {"CONFECF", 14},
    {"ECFBARRA", 4},
    {"ECFMOVIM", 19},
    {"SCADECF", 3},
    {"SDADECF", 29},
    {"SIFITORV", 45},
    {"SINCRONIZA_ECF", 4},
    {"LFAPICM", 25},
    {"LFAPICUF", 13},
    {"LFAPIPI", 23},
    {"LFCIAP", 11},
    {"LFCODCFO", 8},
    {"LFCODFIS", 14},
    {"LFDAPIC", 6},
    {"LFDUPLIC", 20},
    {"LFENTRA", 71},
    {"LFGNRE", 13},
    {"LFIMPFIS", 4},
    {"LFINVT", 20},
    {"LFMOVCIAP", 6},
    {"LFPROEST", 19},
    {"LFREG54", 11},
    {"LFREGECF", 41},
    {"LFSAIDA", 66},
    {"LFSAIR71", 14},
    {"NF_SERVICO", 46},
    {"NFECONTIG", 2},
    {"NFEINUTILIZA", 5},
    {"NFELOG", 6},
    {"NFEXML", 4},
    {"NFEXMLENVIO", 2},
    {"NFFAT", 42},
    {"NOTASENV", 4},
    {"NUMEROCR", 3},
    {"NUMERONF", 9},
    {"SIAPLI", 3},
    {"SIBAN01", 13},
    {"SICEP", 7},
    {"SICHATEF", 3},
    {"SICHAVES", 18},
    {"SICHEQUE", 17},
    {"SICRTC", 54},
    {"SICRTMAN", 54},
    {"SIESTBAN", 5},
    {"SIESTCPG", 27},
    {"SIESTEST", 10},
    {"SIESTOBS", 3},
    {"SIESTORC", 53},
    {"SIESTROT", 3},
    {"SIESTRPA", 15},
    {"SIESTTP", 8},
    {"SIESTTRA", 22},
    {"SIETIQ", 3},
    {"SIEXCITM", 14},
    {"SIFABRI", 4},
    {"SIFATGER", 22},
    {"SIFATURA", 22},
    {"SIFORCAD", 12},
    {"SIFORMPR", 6},
    {"SIFPROD", 5},
    {"SIGRUEMP", 4},
    {"SIGRUPO", 4},
    {"SIGRUPRO", 5},
    {"SIGRUVEN", 4},
    {"SIITNFS2", 6},
    {"SIITOVEN", 6},
    {"SIITPCOM", 15},
    {"SIITPVEN", 13},
    {"SILOG", 6},
    {"SILOTE", 6},
    {"SIMAPA", 7},
    {"SIMOTOR", 25},
    {"SIMOVCHQ", 15},
    {"SINATOP", 14},
    {"SINF", 125},
    {"SINFD", 29},
    {"SINFD1", 29},
    {"SINFENT2", 120},
    {"SINFEREG", 15},
    {"SINFSER2", 36},
    {"SINFU1", 98},
    {"SINFUM", 101},
    {"SINUMDUP", 3},
    {"SIOPRODU", 14},
    {"SIPEDCOM", 25},
    {"SIPGMOV", 35},
    {"SIPNFU1", 26},
    {"SIPNFUM", 27},
    {"SIPOPROD", 8},
    {"SIPROADQ", 10},
    {"SIPROCOT", 10},
    {"SIPRONFE", 52},
    {"SIPRONFS", 68},
    {"SIPVENDA", 53},
    {"SIRBDOC", 13},
    {"SIRBMOV", 29},
    {"SIROTVEN", 6},
    {"SITITULA", 16},
    {"SITPDOC", 9},
    {"SITRACOM", 5},
    {"SIUSER", 6},
    {"SCARTAS", 5},
    {"SCOTACAO", 6},
    {"SCOTFOR", 10},
    {"SPCOTFOR", 6},
    {"SECTSPED", 4},
    {"SEREL", 35},
    {"SUSUACE", 3},
    {"SUSUARIO", 4},
    {"DADOS", 50},
    {"DADOSSIS", 390},
    {"FILA", 12},
    {"FORNECED", 47},
    {"GERENTE", 13},
    {"ICCHAVES", 5},
    {"PESAGEM", 20},
    {"TBCNAE", 4},
    {"VEICULO", 9},
};

// Host tables without a record number.
const std::set<std::string> kWithoutRecno = {"AGENDA",
                                             "ATEND_CATEGORIA",
                                             "ATEND_FUNCIONARIO",
                                             "ATEND_MOVIMENTO",
                                             "ATEND_SERVICO",
                                             "FILA",
                                             "GERENTE",
                                             "NF_SERVICO",
                                             "NFECONTIG",
                                             "NFEXMLENVIO",
                                             "NOTASENV",
                                             "REMESSA",
                                             "SCADECF",
                                             "SEREL",
                                             "SINCRONIZA_ECF",
                                             "SR_MGMNTCONSTRAINTS",
                                             "SR_MGMNTCONSTRSRCCOLS",
                                             "SR_MGMNTCONSTRTGTCOLS",
                                             "SR_MGMNTINDEXES",
                                             "SR_MGMNTLANG",
                                             "SR_MGMNTLOCKS",
                                             "SR_MGMNTTABLES",
                                             "SR_MGMNTVERSION"};

// The host tables that the shop floor uses; they are checked with the shop-floor schema.
const std::set<std::string> kShopfloorHostTables = {"CLIENTES", "ITEM",    "ITEM_SALDO", "LOG_PNEU", "MOVIM",
                                                    "NUCLEOS",  "SICADTP", "SIESTPRO",   "SIESTUNI", "SITPCF",
                                                    "SITPGER",  "TIPOMOV", "VENDEDOR"};

using catalog::Column;

// Reads every user table's columns once per suite and caches them, so the shape tests read the
// cache while db() stays available for tests that insert.
class BaselineHostTables : public ::testing::Test {
protected:
    // Setup errors are caught and kept rather than thrown, so each test fails in SetUp with the
    // reason instead of the whole suite stopping. If readTables throws, db_ is already open but
    // tables_ stays null.
    static void SetUpTestSuite() {
        try {
            db_ = new fb::Attachment(testdb::openFreshBaseline("baseline_host_tables"));
            tables_ = new std::map<std::string, std::vector<Column>>(readTables(*db_));
        } catch (const std::exception& e) {
            setupError_ = e.what();
        }
    }
    // Frees the cache and the attachment and resets both pointers, so a later access fails plainly
    // on null.
    static void TearDownTestSuite() {
        delete tables_;
        tables_ = nullptr;
        delete db_;
        db_ = nullptr;
    }
    // A failed setup fails every test here with the saved message; since tables_ is only set after
    // db_, this check also covers db().
    void SetUp() override { ASSERT_NE(tables_, nullptr) << "no baseline database: " << setupError_; }
    static fb::Attachment& db() { return *db_; }
    static const std::map<std::string, std::vector<Column>>& tables() { return *tables_; }

    // Linear search through one table's columns; it returns nullptr both for an unknown table and
    // for an unknown column, so callers assert before dereferencing.
    static const Column* column(const std::string& table, const std::string& name) {
        const auto t = tables().find(table);
        if (t == tables().end()) return nullptr;
        for (const Column& c : t->second)
            if (c.name == name) return &c;
        return nullptr;
    }

    // Every column of every user table, by table, in position order.
    static std::map<std::string, std::vector<Column>> readTables(fb::Attachment& db) {
        // RDB$VIEW_BLR IS NULL keeps tables and drops views; the system-flag test, with NULL
        // counted as 0, drops the server's own tables.
        return catalog::columnsByTable(db, "R.RDB$VIEW_BLR IS NULL AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0",
                                       catalog::Spelling::Definition);
    }

    // Every host table of this family with its number of columns.
    static std::map<std::string, int> hostWidths() {
        // The widths start from kFamilyWidths; each table given in full then has its width taken
        // from its number of kGivenColumns entries, which overrides any listed width.
        std::map<std::string, int> w;
        for (const auto& t : kFamilyWidths) w[t.table] = t.columns;
        std::map<std::string, int> given;
        for (const auto& g : kGivenColumns) ++given[g.table];
        for (const auto& [t, n] : given) {
            // SECTSPED, TBCNAE and SIESTEST appear in both lists, so this checks that the two
            // agree, e.g. SIESTEST has 10 entries given and 10 listed. A failure here is charged
            // to whichever test called hostWidths.
            if (w.count(t)) {
                EXPECT_EQ(w[t], n) << t << ": given in full and by width";
            }
            w[t] = n;
        }
        // n = 3 to 9 gives "ECF03" to "ECF09" and n = 10 gives "ECF10"; each copies ECF02's count
        // of 10, because those tables repeat ECF02's layout.
        for (int n = 3; n <= 10; ++n) w[(n < 10 ? "ECF0" : "ECF") + std::to_string(n)] = w["ECF02"];
        return w;
    }

private:
    // Defined outside the class below, and private, so tests reach them only through db(),
    // tables() and column().
    static fb::Attachment* db_;
    static std::map<std::string, std::vector<Column>>* tables_;
    static std::string setupError_;
};

fb::Attachment* BaselineHostTables::db_ = nullptr;
std::map<std::string, std::vector<Column>>* BaselineHostTables::tables_ = nullptr;
std::string BaselineHostTables::setupError_;

// Every table in kGivenColumns must match column by column: position, name, type or domain, and
// NOT NULL.
TEST_F(BaselineHostTables, TablesGivenInFullColumnByColumn) {
    std::map<std::string, std::vector<const GivenColumn*>> given;
    for (const auto& g : kGivenColumns) given[g.table].push_back(&g);
    // ECF03 to ECF10 reuse ECF02's entries; ECF02 already exists, so given["ECF02"] adds nothing.
    // That makes 8 SR_MGMNT tables, SECTSPED, TBCNAE, SIESTEST, ECF01 and ECF02 (13), plus 8
    // copies, for the 21 checked below.
    for (int n = 3; n <= 10; ++n) given[(n < 10 ? "ECF0" : "ECF") + std::to_string(n)] = given["ECF02"];
    ASSERT_EQ(given.size(), 21u);

    for (const auto& [table, want] : given) {
        SCOPED_TRACE(table);
        const auto it = tables().find(table);
        ASSERT_NE(it, tables().end()) << "missing table";
        const auto& got = it->second;
        // ASSERT on the count, because the loop below indexes got by want's positions.
        ASSERT_EQ(got.size(), want.size()) << "column count";
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i]->column);
            EXPECT_EQ(got[i].name, want[i]->column) << "column at position " << i;
            // A plain-type column gets a field of its own named by the server.
            const bool plain = got[i].source.rfind("RDB$", 0) == 0;
            EXPECT_EQ(plain ? got[i].type : got[i].source, want[i]->type);
            EXPECT_EQ(got[i].notNull, want[i]->notNull) << "NOT NULL";
        }
    }
}

// Every host table exists with its expected column count, and no table exists beyond the three
// known groups.
TEST_F(BaselineHostTables, EveryTableAndItsWidth) {
    const auto widths = hostWidths();
    ASSERT_EQ(widths.size(), 158u);
    for (const auto& [table, n] : widths) {
        SCOPED_TRACE(table);
        const auto it = tables().find(table);
        ASSERT_NE(it, tables().end()) << "missing table";
        EXPECT_EQ(static_cast<int>(it->second.size()), n);
    }
    // Nothing else: the shop-floor tables, the host tables they use and these.
    int shopfloor = 0;
    // The tables prefixed OP_ are the shop-floor schema; any other table must be a host table
    // listed here or one of the shop-floor host tables.
    for (const auto& [table, cols] : tables()) {
        if (table.rfind("OP_", 0) == 0) ++shopfloor;
        else EXPECT_TRUE(widths.count(table) || kShopfloorHostTables.count(table)) << "unexpected table " << table;
    }
    EXPECT_EQ(shopfloor, 54);
    // 158 host tables + 13 shop-floor host tables + 54 OP_ tables = 225.
    EXPECT_EQ(tables().size(), 225u);
}

// SR_RECNO is DECIMAL(15,0) NOT NULL in every host table that has one, but for
// SIGRUVEN (nullable) and NFEINUTILIZA (DECIMAL(10,1)); SR_DELETED follows it
// in the two tables that keep a deletion mark.
TEST_F(BaselineHostTables, RecordNumberAndDeletionMark) {
    // Counts the host tables that have SR_RECNO: 158 widths minus the 23 entries of kWithoutRecno
    // gives the 135 checked at the end.
    int withRecno = 0;
    // hostWidths is rebuilt here, so its agreement checks run again inside this test.
    for (const auto& [table, n] : hostWidths()) {
        SCOPED_TRACE(table);
        const Column* recno = column(table, "SR_RECNO");
        // A table without a record number must not have the column at all; it then skips the type
        // and mark checks.
        if (kWithoutRecno.count(table)) {
            EXPECT_EQ(recno, nullptr);
            continue;
        }
        // ASSERT, because recno is dereferenced right below.
        ASSERT_NE(recno, nullptr);
        ++withRecno;
        EXPECT_EQ(recno->type, table == "NFEINUTILIZA" ? "DECIMAL(10,1)" : "DECIMAL(15,0)");
        EXPECT_EQ(recno->notNull, table != "SIGRUVEN");

        const auto& cols = tables().at(table);
        // Only these two tables should have SR_DELETED; the check below also catches a mark on any
        // other table.
        const bool marked = table == "SECTSPED" || table == "TBCNAE";
        const Column* mark = column(table, "SR_DELETED");
        EXPECT_EQ(mark != nullptr, marked);
        if (marked && mark) {
            EXPECT_EQ(mark->type, "CHAR(1)");
            EXPECT_TRUE(mark->notNull);
            // The mark must be the last column with SR_RECNO just before it; both tables have at
            // least two columns, so cols.size() - 2 is a valid index.
            EXPECT_EQ(cols.back().name, "SR_DELETED");
            EXPECT_EQ(cols[cols.size() - 2].name, "SR_RECNO");
        }
    }
    EXPECT_EQ(withRecno, 135);
}

// An empty source in a case means the column must use a server-made field, so the test checks that
// its name starts with RDB$.
TEST_F(BaselineHostTables, ColumnsOfSpecialTypes) {
    struct Case {
        const char* table;
        const char* column;
        const char* source;  // domain, or "" for a plain type
        const char* type;
    };
    const Case cases[] = {
        {"NFECONTIG", "XML", "XML2", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"NFEINUTILIZA", "XML", "XML2", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"NFELOG", "XML", "XML2", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"NFEXML", "XML", "XML2", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"NFEXML", "XMLCANCEL", "XML2", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"NFEXMLENVIO", "XML", "XML2", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"SCARTAS", "TEXTO", "", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"SEREL", "REPORT", "", "BLOB SUB_TYPE 0 SEGMENT SIZE 1024"},
        {"SEREL", "SQL", "", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"NF_SERVICO", "DIA_VENCTO", "", "CHAR(2)"},
        {"SR_MGMNTLOCKS", "LOGIN_TIME_", "", "TIMESTAMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const Column* col = column(c.table, c.column);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->type, c.type);
        // *c.source is '\0' for "", which selects the plain-type branch.
        if (*c.source) EXPECT_EQ(col->source, c.source);
        else EXPECT_EQ(col->source.rfind("RDB$", 0), 0u) << col->source;
    }
    // ASSERT before dereferencing, even though the loop above has already found this column.
    ASSERT_NE(column("NF_SERVICO", "DIA_VENCTO"), nullptr);
    EXPECT_EQ(column("NF_SERVICO", "DIA_VENCTO")->collation, "PT_PT");

    // The XML text is kept in UTF8 whatever the connection's character set.
    const fb::Result cs = db().query(
        "SELECT TRIM(C.RDB$CHARACTER_SET_NAME) AS CS FROM RDB$FIELDS F"
        "  JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
        " WHERE F.RDB$FIELD_NAME = 'XML2'");
    // The character set is read from the domain itself, so it holds for every column built on
    // XML2.
    EXPECT_EQ(cs.first("CS"), "UTF8");

    // Reserved words as column names.
    for (const auto& [t, c] : {std::pair{"DADOS", "END"}, {"SILOG", "DATE"}, {"SILOG", "USER"}, {"SIUSER", "USER"}})
        EXPECT_NE(column(t, c), nullptr) << t << "." << c;
    // Writes to the database this suite otherwise only reads, but tables_ was cached at setup and
    // is not affected; SR_RECNO is given explicitly.
    db().execute("INSERT INTO SILOG (\"DATE\", \"USER\", TABELA, SR_RECNO) VALUES ('2012-06-26', 'SYSDBA', 'ITEM', 0)");
    const fb::Result r = db().query("SELECT \"USER\" AS U, SR_RECNO FROM SILOG WHERE TABELA = 'ITEM'");
    ASSERT_EQ(r.rows.size(), 1u);
    // CHAR pads with trailing blanks, so "SYSDBA" comes back padded to twelve characters.
    EXPECT_EQ(r.first("U"), "SYSDBA      ");  // USUARIO is CHAR(12)
}

// SIGRUVEN has neither a trigger that draws its record number nor NOT NULL on
// it: rows go in without one, and its unique constraint lets several NULLs stand.
TEST_F(BaselineHostTables, SellerGroupsWithoutRecordNumber) {
    // Both rows leave SR_RECNO out; the second is accepted as well, which shows that two NULLs
    // coexist under SIGRUVEN's unique constraint. CODIGO_EMP 5 keeps these rows apart from any
    // others in the table.
    db().execute("INSERT INTO SIGRUVEN (CODIGO_EMP, CODIGO_VEN, USUARIO) VALUES (5, 1, 'T')");
    db().execute("INSERT INTO SIGRUVEN (CODIGO_EMP, CODIGO_VEN, USUARIO) VALUES (5, 2, 'T')");
    const fb::Result r =
        db().query("SELECT COUNT(*) AS N, COUNT(SR_RECNO) AS WITH_RECNO FROM SIGRUVEN WHERE CODIGO_EMP = 5");
    // COUNT(SR_RECNO) skips NULLs, so 2 rows with 0 record numbers shows that nothing filled the
    // column in.
    EXPECT_EQ(r.first("N"), "2");
    EXPECT_EQ(r.first("WITH_RECNO"), "0");
    // Its neighbour SIGRUPRO insists on one.
    try {
        // The same kind of row without SR_RECNO must be refused here, and the error has to name
        // the column.
        db().execute("INSERT INTO SIGRUPRO (CODIGO_EMP, CODIGO_VEN, CODIGO_PRO, USUARIO) VALUES (5, 1, 1, 'T')");
        ADD_FAILURE() << "SIGRUPRO row without a record number accepted";
    } catch (const fb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("SR_RECNO"), std::string::npos) << e.what();
    }
}

}  // namespace
