// The objects a new database gets before its tables: domains, generators
// with their start values, the exception and the two procedure heads.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/firebird.h"
#include "tests/support/catalog.h"
#include "tests/support/testdb.h"

namespace {

// Maps a NULL column value to the text "<null>", so a NULL and a real value can be compared as
// plain strings and a NULL shows up readably in a failure.
std::string text(const std::optional<std::string>& v) { return v.value_or("<null>"); }

// Reads a numeric column as int, with NULL counting as 0; std::stoi throws on text that is not a
// number, so this is only used on flag columns.
int number(const std::optional<std::string>& v) { return v ? std::stoi(*v) : 0; }

// Picks out the domains a script declared: it drops the names starting with RDB$, which the server
// makes for columns of a plain type, and system-flagged rows, with a NULL flag counted as 0.
constexpr const char* kUserDomains = "rdb$field_name not starting with 'RDB$' and coalesce(rdb$system_flag, 0) = 0";

// The 28 codes that the ESTADO check lists, in the same order as in DomainDefinitions;
// EstadoAdmitsTheFederativeUnitsAndAbroad inserts each one to prove the check admits all of them.
const char* kEstados[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                          "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO", "EX"};

// Reads only: one copy for the whole suite.
class BaselineCatalogue : public ::testing::Test {
protected:
    // gtest calls this once before the first test of the suite, so every catalogue test reads the
    // same freshly built database.
    static void SetUpTestSuite() { db_ = new fb::Attachment(testdb::openFreshBaseline("baseline_domains_catalogue")); }
    // Runs after the suite's last test; deleting the attachment closes it, and resetting the
    // pointer keeps a later db() from reaching a freed object unnoticed.
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    // Dereferences without a check, so it is only valid between SetUpTestSuite and
    // TearDownTestSuite.
    static fb::Attachment& db() { return *db_; }
    // An inline static member, so it needs no definition outside the class.
    static inline fb::Attachment* db_ = nullptr;
};

// A domain can carry several clauses, so the per-clause counts overlap: 79 + 45 + 45 = 169 clauses
// are spread over only 110 domains.
TEST_F(BaselineCatalogue, DomainCountsByKindOfClause) {
    // Starts with a space so it can follow "select count(*)" directly, and each case appends its
    // extra conditions with " and ...".
    const std::string where = std::string(" from rdb$fields where ") + kUserDomains;
    struct Case {
        const char* what;
        std::string sql;
        const char* expected;
    } cases[] = {
        {"all", "select count(*)" + where, "276"},
        {"with a clause",
         "select count(*)" + where +
             " and (rdb$default_source is not null or rdb$null_flag = 1 or rdb$validation_source is not null)",
         "110"},
        {"with a default", "select count(*)" + where + " and rdb$default_source is not null", "79"},
        {"not null", "select count(*)" + where + " and rdb$null_flag = 1", "45"},
        {"with a check", "select count(*)" + where + " and rdb$validation_source is not null", "45"},
        {"with a collation", "select count(*)" + where + " and coalesce(rdb$collation_id, 0) <> 0", "0"},
        // character domains name no character set: all take the database's
        {"character, not ISO8859_1",
         "select count(*) from rdb$fields f join rdb$character_sets c on c.rdb$character_set_id = "
         "f.rdb$character_set_id where f.rdb$field_name not starting with 'RDB$' and "
         "coalesce(f.rdb$system_flag, 0) = 0 and f.rdb$field_type in (14, 37) and "
         "c.rdb$character_set_name <> 'ISO8859_1'",
         "0"},
    };
    // Each case runs one query, and SCOPED_TRACE tags any failure with the case's label.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // count(*) always yields exactly one row, so at(0).at(0) does not throw here; the count
        // comes back as text, e.g. "276".
        EXPECT_EQ(text(db().query(c.sql).rows.at(0).at(0)), c.expected);
    }
}

// Each case gives the type as the catalogue spells it and the default and check texts exactly as
// stored, with nullptr meaning that the column is NULL.
TEST_F(BaselineCatalogue, DomainDefinitions) {
    struct Case {
        const char* name;
        const char* type;
        const char* dflt;  // nullptr: none
        bool notNull;
        const char* check;  // nullptr: none
    } cases[] = {
        // default, not null and check together
        {"AJUNTA_DUPLICATA", "CHAR(1)", "DEFAULT 'S'", true, "CHECK (VALUE IN ('S','N'))"},
        {"COD_TRIBUTARIO", "INTEGER", "DEFAULT 0", true, "CHECK (VALUE IN (0,10,20,30,40,41,50,51,60,70,90))"},
        {"TIPO_EMPRESA", "CHAR(2)", "DEFAULT '01'", true,
         "CHECK (value in ('01','02','03','04','05','06','07','08','09','10','11'))"},
        // default and check, texts as written (case kept)
        {"ATIVO_INATIVO", "CHAR(1)", "DEFAULT 'A'", false, "CHECK (VALUE in ('A','I'))"},
        {"SIM_NAO_NPADRAO", "CHAR(1)", "DEFAULT 'N'", false, "CHECK (value IN ('S','N'))"},
        {"COD_PIS", "CHAR(2)", "DEFAULT '01'", false,
         "CHECK (value in (null,'01','02','03','04','06','07','08','09','99'))"},
        {"TIPO_PRODUTO", "DECIMAL(1,0)", "DEFAULT 1", false, "CHECK (VALUE =1 OR VALUE =4)"},
        {"TPIMP", "DECIMAL(4,0)", "DEFAULT 15", false, "CHECK (value in (10,15,20,21,22,23,24))"},
        {"QLF_RESP", "CHAR(3)", "DEFAULT '100'", false,
         "CHECK (VALUE IN ('100','200','204','205','206','207','220','222','223','226','309','312','313',"
         "'315','801','900','999'))"},
        {"ESTADO", "CHAR(2)", "DEFAULT 'MG'", false,
         "CHECK (VALUE IN ('AC','AL','AM','AP','BA','CE','DF','ES','GO','MA','MG','MS','MT','PA','PB','PE',"
         "'PI','PR','RJ','RN','RO','RR','RS','SC','SE','SP','TO','EX'))"},
        // check only
        {"EMAIL", "VARCHAR(60)", nullptr, false, "CHECK (VALUE CONTAINING '@')"},
        {"SEXO", "VARCHAR(1)", nullptr, false, "CHECK (VALUE IN ('M','F',' ','E'))"},
        // not null only, not null with default
        {"CODIGO", "INTEGER", nullptr, true, nullptr},
        {"COD_MOVIMCF", "NUMERIC(6,0)", nullptr, true, nullptr},
        {"COD_REDUZIDO", "DECIMAL(6,0)", "DEFAULT 0", true, nullptr},
        {"NUMERO_CHAR_6DIGITOS", "VARCHAR(6)", "DEFAULT '0'", true, nullptr},
        {"VR_UNITARIO", "DECIMAL(18,4)", "DEFAULT 0.00", true, nullptr},
        // default only: empty and blank strings, 'today', decimals written as 0.00
        {"COD_CONTABIL", "CHAR(30)", "DEFAULT ''", false, nullptr},
        {"CST_IPI", "VARCHAR(2)", "DEFAULT '  '", false, nullptr},
        {"DATA_REGISTRO", "DATE", "DEFAULT 'today'", false, nullptr},
        {"TARA", "DECIMAL(10,0)", "DEFAULT 0.00", false, nullptr},
        {"DESCCONTO10_5", "NUMERIC(10,5)", "DEFAULT 0", false, nullptr},
        {"TX_REDUCAO", "DECIMAL(8,4)", "DEFAULT 0", false, nullptr},
        // plain, whose names do not tell their types
        {"CHAR100", "VARCHAR(100)", nullptr, false, nullptr},
        {"DESCRICAO", "VARCHAR(44)", nullptr, false, nullptr},
        {"QUANTIDADE_5-2", "NUMERIC(5,0)", nullptr, false, nullptr},
        {"QUANTIDADE_2-0", "NUMERIC(2,0)", nullptr, false, nullptr},
        {"VALOR_7-2", "NUMERIC(7,2)", nullptr, false, nullptr},
        {"VALOR_7-3", "NUMERIC(7,3)", nullptr, false, nullptr},
        {"VALOR_10-5", "NUMERIC(10,5)", nullptr, false, nullptr},
        // plain, one of each kind of type
        {"CHAR_1", "CHAR(1)", nullptr, false, nullptr},
        {"TEXTO", "VARCHAR(500)", nullptr, false, nullptr},
        {"OBS", "VARCHAR(600)", nullptr, false, nullptr},
        {"REPROCESSO", "NUMERIC(1,0)", nullptr, false, nullptr},
        {"COD_PNEU", "NUMERIC(10,0)", nullptr, false, nullptr},
        {"VALOR_UNITARIO", "NUMERIC(18,4)", nullptr, false, nullptr},
        {"PARCELAS", "DECIMAL(2,0)", nullptr, false, nullptr},
        {"COD_USUARIO", "DECIMAL(14,0)", nullptr, false, nullptr},
        {"VALORES2", "DECIMAL(14,2)", nullptr, false, nullptr},
        {"INTEIRO", "INTEGER", nullptr, false, nullptr},
        {"DATA", "DATE", nullptr, false, nullptr},
        {"HORA", "CHAR(8)", nullptr, false, nullptr},
        {"HORA_TIME", "TIME", nullptr, false, nullptr},
        {"XML2", "BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET UTF8", nullptr, false, nullptr},
    };
    // Column layout: 0 is the trimmed name, the type columns start at index 1, and default, null
    // flag and validation sit at 8, 9 and 10, so kFieldTypeColumns must supply exactly seven
    // columns. The source blobs are cast to varchar so they come back as text, and the left join
    // keeps domains that have no character set.
    const fb::Result r = db().query(
        std::string("select trim(f.rdb$field_name), ") + catalog::kFieldTypeColumns +
        ", "
        "cast(f.rdb$default_source as varchar(2000)), f.rdb$null_flag, "
        "cast(f.rdb$validation_source as varchar(2000)) "
        "from rdb$fields f left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id "
        "where f.rdb$field_name not starting with 'RDB$' and coalesce(f.rdb$system_flag, 0) = 0");
    // Keys are the trimmed names; the stored pointers point into r.rows and stay valid only while
    // r is alive and unchanged.
    std::map<std::string, const fb::Row*> byName;
    for (const auto& row : r.rows) byName[text(row[0])] = &row;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT ends the test at the first missing domain, because row could not be read without
        // one.
        auto it = byName.find(c.name);
        ASSERT_NE(it, byName.end()) << "domain missing";
        const fb::Row& row = *it->second;
        // The type is rebuilt from the type columns read at index 1 and compared with the declared
        // text, e.g. "DECIMAL(1,0)" for TIPO_PRODUTO.
        EXPECT_EQ(catalog::definitionType(catalog::fieldType(row, 1), true), c.type);
        // nullptr in a case is spelled "<null>", the same text that text() gives for a NULL
        // default.
        EXPECT_EQ(text(row[8]), c.dflt ? c.dflt : "<null>");
        // rdb$null_flag is 1 for NOT NULL; both NULL and 0 become 0 through number() and so mean
        // nullable.
        EXPECT_EQ(number(row[9]) == 1, c.notNull);
        EXPECT_EQ(text(row[10]), c.check ? c.check : "<null>");
    }
}

// First counts the user generators, then the ones already moved off zero, then checks sample
// values from each naming family.
TEST_F(BaselineCatalogue, GeneratorsAndTheirStartValues) {
    const fb::Result names = db().query(
        "select trim(rdb$generator_name) from rdb$generators "
        "where coalesce(rdb$system_flag, 0) = 0 and rdb$generator_name not starting with 'RDB$'");
    // ASSERT, because the counts and lookups below mean little if the set of generators is wrong.
    ASSERT_EQ(names.rows.size(), 225u);

    std::map<std::string, std::string> value;
    for (const auto& row : names.rows) {
        const std::string name = text(row[0]);
        // gen_id with step 0 reads the current value without advancing it, so this read-only suite
        // leaves the generators as built; the name is spliced in unquoted, one query per
        // generator.
        value[name] = text(db().query("select gen_id(" + name + ", 0) from rdb$database").rows.at(0).at(0));
    }
    int started = 0;
    // A bool adds as 0 or 1, so this counts the generators whose current value is not "0".
    for (const auto& [name, v] : value) started += v != "0";
    EXPECT_EQ(started, 85) << "generators that do not start at 0";

    const std::pair<const char*, const char*> cases[] = {
        {"CLIENTES", "3604"},
        {"GEN_OP_CADPNEU_ID", "333799"},
        {"GEN_OP_ENTPNEU_ID", "9242"},
        {"GEN_LOG_PNEU_ID", "140867"},
        {"GEN_OP_ACESXMED_ID", "129372"},
        {"LFDUPLIC", "12190"},
        {"SIUSER", "2652"},
        {"TIPOMOV", "70"},
        {"VENDEDOR", "8"},
        {"GEN_OP_PARAM_ID", "2"},
        {"NFEINUTILIZA_ID", "1"},
        {"GEN_NFEINUTILIZA_ID", "2"},
        // never set: 0, in each family
        {"FILA", "0"},
        {"ITEM_SALDO", "0"},
        {"GEN_SICEP_ID", "0"},
        {"GEN_OP_LOGCAN_ID", "0"},
        {"COB2", "0"},
        {"COD_FUNCIONARIO__GEN", "0"},
        {"SIRBGER", "0"},
    };
    // ASSERT stops at a missing generator, since it->second would otherwise be read past the end.
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        auto it = value.find(name);
        ASSERT_NE(it, value.end()) << "generator missing";
        EXPECT_EQ(it->second, expected);
    }
}

// Checks that exactly one user exception exists, with its name and message, and that raising it
// really delivers that message.
TEST_F(BaselineCatalogue, ExceptionDuplicNossNum) {
    // The message is cast to varchar so it comes back as text rather than as a blob.
    const fb::Result r = db().query(
        "select trim(rdb$exception_name), cast(rdb$message as varchar(1021)) from rdb$exceptions "
        "where coalesce(rdb$system_flag, 0) = 0");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(text(r.rows[0][0]), "DUPLICNOSSNUM");
    EXPECT_EQ(text(r.rows[0][1]), "Nosso Numero duplicado na Tabela");

    // raised from PSQL it carries that message
    try {
        // If the block returns normally, ADD_FAILURE records the failure without leaving the test;
        // a raised fb::Error jumps to the catch, which checks the message text inside what().
        db().execute("execute block as begin exception DUPLICNOSSNUM; end");
        ADD_FAILURE() << "the exception was not raised";
    } catch (const fb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Nosso Numero duplicado na Tabela"), std::string::npos) << e.what();
    }
}

// The left joins keep a procedure that has no parameters as one row with NULL parameter columns,
// and coalesce turns its NULL input and output counts into 0. The order by makes the row order
// fixed: procedure name, then parameter type, then position.
TEST_F(BaselineCatalogue, ProcedureHeads) {
    const fb::Result r = db().query(
        "select trim(p.rdb$procedure_name), coalesce(p.rdb$procedure_inputs, 0), "
        "coalesce(p.rdb$procedure_outputs, 0), trim(pp.rdb$parameter_name), pp.rdb$parameter_type, "
        "f.rdb$field_type, f.rdb$character_length, pp.rdb$null_flag "
        "from rdb$procedures p "
        "left join rdb$procedure_parameters pp on pp.rdb$procedure_name = p.rdb$procedure_name "
        "left join rdb$fields f on f.rdb$field_name = pp.rdb$field_source "
        "where coalesce(p.rdb$system_flag, 0) = 0 "
        "order by p.rdb$procedure_name, pp.rdb$parameter_type, pp.rdb$parameter_number");
    using R = std::vector<std::string>;
    // ATUALIZA_MOVIM has neither inputs nor outputs, hence one row of zeros and "<null>";
    // P_CRIA_TABELA repeats its head counts on each of its three parameter rows.
    const std::vector<R> expected = {
        {"ATUALIZA_MOVIM", "0", "0", "<null>", "<null>", "<null>", "<null>", "<null>"},
        // VARCHAR(500) NOT NULL inputs, in this order
        {"P_CRIA_TABELA", "3", "0", "TAB_NAME", "0", "37", "500", "1"},
        {"P_CRIA_TABELA", "3", "0", "COL_NAME", "0", "37", "500", "1"},
        {"P_CRIA_TABELA", "3", "0", "DATA_TYPE", "0", "37", "500", "1"},
    };
    // Each value is turned to text so that the whole result compares with expected as one vector,
    // and a mismatch prints every row.
    std::vector<R> got;
    for (const auto& row : r.rows) {
        R g;
        for (const auto& v : row) g.push_back(text(v));
        got.push_back(g);
    }
    EXPECT_EQ(got, expected);

    try {
        // Passing NULL for TAB_NAME must fail, and the server's message has to name that
        // parameter.
        db().execute("execute procedure P_CRIA_TABELA(null, 'X', 'INTEGER')");
        ADD_FAILURE() << "a null table name was accepted";
    } catch (const fb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("TAB_NAME"), std::string::npos) << e.what();
    }
}

// Draws values and adds a scratch table: a copy of its own.
class BaselineDomainBehaviour : public ::testing::Test {
protected:
    // Builds SCRATCH_DOM with one column per domain under test; "VALOR_7-2" must be quoted because
    // of its hyphen. Only ID is NOT NULL at the column level, so any other refusal comes from a
    // domain.
    static void SetUpTestSuite() {
        db_ = new fb::Attachment(testdb::openFreshBaseline("baseline_domains_behaviour"));
        db_->execute(
            "CREATE TABLE SCRATCH_DOM (ID INTEGER NOT NULL, SN SIM_NAO_NPADRAO, UF ESTADO, "
            "DT DATA_REGISTRO, PIS COD_PIS, AJ AJUNTA_DUPLICATA, TP TIPO_PRODUTO, EM EMAIL, "
            "ST SINAL_TIPOMOV, ATV ATIVO_INATIVO, V72 \"VALOR_7-2\")");
    }
    // Deleting the attachment closes it; SCRATCH_DOM lives on only in this suite's own copy of the
    // database.
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    static fb::Attachment& db() { return *db_; }
    static inline fb::Attachment* db_ = nullptr;

    // Inserts one row setting only `column`; "" when accepted, else the server's message.
    static std::string insert(const std::string& column, const std::string& literal) {
        try {
            // ++id_ runs even when the insert fails, so ids can skip, and id_ always names the
            // last row tried. The literal is spliced in raw, so text values must bring their own
            // quotes, e.g. "'S'".
            db().execute("INSERT INTO SCRATCH_DOM (ID, " + column + ") VALUES (" + std::to_string(++id_) + ", " +
                         literal + ")");
            return "";
        } catch (const fb::Error& e) {
            // The empty string marks success, so callers compare the result with "".
            return e.what();
        }
    }
    // Reads the row just inserted, the one with the current id_; use it only after a successful
    // insert, because otherwise no row exists and at(0) throws.
    static std::optional<std::string> stored(const std::string& column) {
        return db().query("SELECT " + column + " FROM SCRATCH_DOM WHERE ID = " + std::to_string(id_)).rows.at(0).at(0);
    }
    // Shared by every test in the suite; since it only grows, each insert gets a fresh ID and
    // stored() never mixes up rows from different tests.
    static inline int id_ = 0;
};

// NEXT VALUE FOR advances the generator, so each expected value is one past the start read in the
// catalogue suite, e.g. CLIENTES 3604 becomes 3605 and COB2 0 becomes 1.
TEST_F(BaselineDomainBehaviour, FirstValuesDrawn) {
    const std::pair<const char*, const char*> cases[] = {
        {"GEN_OP_CADPNEU_ID", "333800"},
        {"GEN_OP_ENTPNEU_ID", "9243"},
        {"CLIENTES", "3605"},
        {"GEN_OP_FLUXO_ID", "2"},
        {"COB2", "1"},
        {"GEN_OP_LOGCAN_ID", "1"},
    };
    // Each generator is drawn once here, so these first values hold only on this suite's own fresh
    // copy.
    for (const auto& [gen, first] : cases) {
        SCOPED_TRACE(gen);
        EXPECT_EQ(text(db().query(std::string("SELECT NEXT VALUE FOR ") + gen + " FROM RDB$DATABASE").rows.at(0).at(0)),
                  first);
    }
}

// Checks compare case-sensitively, so 's' and 'mg' are refused while 'S' and 'MG' pass; a NULL
// passes any check whose test is not false, and only a NOT NULL domain such as AJUNTA_DUPLICATA
// refuses it.
TEST_F(BaselineDomainBehaviour, ChecksAcceptAndRefuse) {
    struct Case {
        const char* column;
        const char* literal;
        const char* stored;  // nullptr: refused by a check or NOT NULL; "<null>" for a NULL kept
    } cases[] = {
        {"SN", "'X'", nullptr},
        {"SN", "'s'", nullptr},
        {"SN", "'S'", "S"},
        {"SN", "NULL", "<null>"},
        {"UF", "'XX'", nullptr},
        {"UF", "'mg'", nullptr},
        {"UF", "'BR'", nullptr},
        {"UF", "'  '", nullptr},
        {"UF", "NULL", "<null>"},
        // a list that holds null is never false, so this check lets every value pass
        {"PIS", "'05'", "05"},
        {"PIS", "'99'", "99"},
        {"PIS", "NULL", "<null>"},
        {"AJ", "'N'", "N"},
        {"AJ", "'X'", nullptr},
        {"AJ", "NULL", nullptr},  // NOT NULL
        {"TP", "4", "4"},
        {"TP", "2", nullptr},
        {"EM", "'fiscal@empresa'", "fiscal@empresa"},
        {"EM", "'fiscal.empresa'", nullptr},
        {"EM", "NULL", "<null>"},
        {"ST", "5", "5"},
        {"ST", "6", nullptr},
        {"ATV", "'I'", "I"},
        {"ATV", "'a'", nullptr},
        {"V72", "12345.67", "12345.67"},
    };
    // Each case adds its own row, so an earlier refused insert cannot affect later ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.literal);
        const std::string err = insert(c.column, c.literal);
        // ASSERT on acceptance, because stored() would throw if the row had not gone in.
        if (c.stored) {
            ASSERT_EQ(err, "");
            EXPECT_EQ(text(stored(c.column)), c.stored);
        } else {
            // The refused cases depend on both a failed check and a NOT NULL violation producing
            // the server's "validation error" wording.
            EXPECT_NE(err.find("validation error"), std::string::npos) << err;
        }
    }
}

// All 28 codes in kEstados must pass the check and come back unchanged, each in its own row.
TEST_F(BaselineDomainBehaviour, EstadoAdmitsTheFederativeUnitsAndAbroad) {
    for (const char* uf : kEstados) {
        SCOPED_TRACE(uf);
        ASSERT_EQ(insert("UF", std::string("'") + uf + "'"), "");
        EXPECT_EQ(text(stored("UF")), uf);
    }
}

// Only V72 is given, so every other column takes its domain's default: DT, UF, SN, PIS, AJ, TP,
// ATV and ST from their DEFAULT clauses, while EM has none and stays NULL.
TEST_F(BaselineDomainBehaviour, DefaultsOfLeftOutColumns) {
    ASSERT_EQ(insert("V72", "1"), "");
    const fb::Result r = db().query(
        "SELECT DT, CURRENT_DATE, UF, SN, PIS, AJ, TP, ATV, EM, ST FROM SCRATCH_DOM WHERE ID = " + std::to_string(id_));
    ASSERT_EQ(r.rows.size(), 1u);
    const fb::Row& row = r.rows[0];
    // CURRENT_DATE is read in the same query as the stored value, so the comparison holds except
    // across midnight between the insert and the select.
    EXPECT_EQ(text(row[0]), text(row[1])) << "DATA_REGISTRO defaults to today";
    EXPECT_EQ(text(row[2]), "MG");
    EXPECT_EQ(text(row[3]), "N");
    EXPECT_EQ(text(row[4]), "01");
    EXPECT_EQ(text(row[5]), "S");
    EXPECT_EQ(text(row[6]), "1");
    EXPECT_EQ(text(row[7]), "A");
    EXPECT_EQ(text(row[8]), "<null>");
    // SINAL_TIPOMOV's default of 0 shows up only here; DomainDefinitions does not list that
    // domain.
    EXPECT_EQ(text(row[9]), "0");
}

}  // namespace
