// The triggers of a new database at work: record numbers and keys handed out
// on insert, the small host rules, the stock balances that follow ITEM, MOVIM
// and OP_MOVIMCF, and the shop-floor process triggers. Every test works on its
// own copy of a database that the program created.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/firebird.h"
#include "tests/support/rows.h"

namespace {

using rows::Cols;
using rows::insertRow;
using rows::insertSql;
using rows::text;
using rows::Value;

// Each test opens one of these at its start; the prefix goes to rows::freshCopyForTest, and the
// copy it returns is what the triggers under test run on.
fb::Attachment freshCopy() { return rows::freshCopyForTest("trg_"); }

long long genValue(fb::Attachment& db, const std::string& gen) {
    // GEN_ID with a step of 0 reads the generator's current value without advancing it, so a test
    // can read it before and after a statement and see whether a trigger drew a number; gen is
    // pasted into the SQL as a bare identifier.
    return std::stoll(*db.query("SELECT GEN_ID(" + gen + ", 0) AS V FROM RDB$DATABASE").first("V"));
}

Value scalar(fb::Attachment& db, const std::string& sql) {
    const fb::Result r = db.query(sql);
    // An empty result and an empty first row both come back as nullopt, as does a NULL first cell,
    // so callers cannot tell a missing row from a null value; a COUNT(*) arrives as text such as
    // "0".
    if (r.rows.empty() || r.rows[0].empty()) return std::nullopt;
    return r.rows[0][0];
}

// Numbers compare as numbers (the server writes 6.0000 where a case says 6),
// texts without the blanks that pad a CHAR column.
bool parsesAsNumber(const std::string& s, double& out) {
    // used counts the characters stod consumed, and requiring all of them rejects a date such as
    // 2024-01-10, which stod would read as 2024, so such values fall through to the text
    // comparison.
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        // stod throws invalid_argument on text with no leading number, an empty string included,
        // and out_of_range on overflow; both mean not a number here.
        return false;
    }
}

bool sameNumber(const Value& got, const Value& want) {
    // Two nulls match and a null never matches a value, so an expectation of std::nullopt demands
    // a SQL NULL.
    if (!got || !want) return got.has_value() == want.has_value();
    double a = 0, b = 0;
    // Exact double equality: "7.5000" from the server equals an expected "7.5", but an average has
    // to be expected with the digits the column keeps, as with 6.0909.
    if (parsesAsNumber(*got, a) && parsesAsNumber(*want, b)) return a == b;
    // Only the value read is trimmed, and only of trailing blanks: a padded 'S    ' matches "S",
    // while an expectation ending in blanks would not match.
    std::string g = *got;
    while (!g.empty() && g.back() == ' ') g.pop_back();
    return g == *want;
}

// Inserts and reads back what the before-insert triggers made of the row.
fb::Row insertReturning(fb::Attachment& db, const std::string& table, const Cols& given,
                        const std::vector<std::string>& exprs) {
    // Each expression gets an output variable R0, R1, ... declared VARCHAR(200), so every result
    // comes back as text; for two expressions decl is "R0 VARCHAR(200), R1 VARCHAR(200)" and into
    // is ":R0, :R1". Callers CAST numbers to BIGINT so the text compares directly with
    // std::to_string of an expected number.
    std::string decl, ret, into;
    for (size_t i = 0; i < exprs.size(); ++i) {
        const std::string v = "R" + std::to_string(i);
        decl += (i ? ", " : "") + v + " VARCHAR(200)";
        ret += (i ? ", " : "") + exprs[i];
        into += (i ? ", :" : ":") + v;
    }
    // RETURNING reports the row after the before-insert triggers have run, so a column a trigger
    // filled or overwrote reads with its final value; SUSPEND sends the variables out as the
    // block's one result row.
    const fb::Result r = db.query("EXECUTE BLOCK RETURNS (" + decl + ") AS BEGIN " + insertSql(db, table, given) +
                                  " RETURNING " + ret + " INTO " + into + "; SUSPEND; END");
    // rows.at(0) throws std::out_of_range if the block produced no row, so a missing result
    // becomes a test error instead of a read past the end.
    return r.rows.at(0);
}

// ---------------------------------------------------------------------------
// Catalogue

struct TriggerRow {
    // Relation name, trimmed of CHAR padding by the query.
    std::string table;
    // type holds RDB$TRIGGER_TYPE, compared with the kBI... constants; position holds
    // RDB$TRIGGER_SEQUENCE.
    int type = 0, position = 0;
    // True only when RDB$TRIGGER_INACTIVE reads 1; a null flag is coalesced to 0 and counts as
    // active.
    bool inactive = false;
    // Trigger source in upper case, empty when the catalogue holds none, so the regexes of
    // RecordNumberAndKeyFamilies match whatever case the source was written in.
    std::string source;
};

// Reads RDB$TRIGGERS into a map keyed by trimmed trigger name; rows whose system flag is null
// count as user triggers, the same as flag 0. The row[0]..row[5] reads below follow the column
// order of this SELECT.
std::map<std::string, TriggerRow> userTriggers(fb::Attachment& db) {
    const fb::Result r = db.query(
        "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE,"
        "       COALESCE(RDB$TRIGGER_INACTIVE, 0), CAST(RDB$TRIGGER_SOURCE AS VARCHAR(8000))"
        "  FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    std::map<std::string, TriggerRow> out;
    for (const fb::Row& row : r.rows) {
        std::string src = row[5].value_or("");
        // toupper gets the char through unsigned char because passing a negative value, as bytes
        // above 127 are where char is signed, is undefined.
        for (char& c : src) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Every value arrives as text, so the numeric columns are parsed with stoi and the
        // inactive flag is compared with the string "1".
        out[*row[0]] = {*row[1], std::stoi(*row[2]), std::stoi(*row[3]), *row[4] == "1", src};
    }
    return out;
}

// RDB$TRIGGER_TYPE of the events used here.
constexpr int kBI = 1, kAI = 2, kBU = 3, kAU = 4, kBD = 5, kAD = 6, kBID = 25;

// One catalogue row expected by name; it carries no position, since the catalogue test expects
// position 0 for all triggers.
struct ExpectedTrigger {
    const char* name;
    const char* table;
    int type;
    bool inactive;
};

// The triggers the catalogue test looks up one by one, grouped under the same headings as the
// tests below; eight carry inactive = true, the same eight the closing set comparison in
// CountsEventsPositionsAndStates lists.
const ExpectedTrigger kNamedTriggers[] = {
    // record numbers
    {"CFCAIXA_SR", "CFCAIXA", kBI, false},
    {"CTCONTG_SR", "CTCONTG", kBI, false},
    {"SICADTP_SR", "SICADTP", kBI, false},
    {"CLIENTES_SR", "CLIENTES", kBI, false},
    {"CTCONTAS_SR", "CTCONTAS", kBI, false},
    {"CEDENTE_BI0", "CEDENTE", kBI, false},
    {"DADOSSIS_BI0", "DADOSSIS", kBI, false},
    {"SDADECF_BI0", "SDADECF", kBI, false},
    {"SIESTUNI_BI0", "SIESTUNI", kBI, false},
    {"ITEM_SALDO_BI0", "ITEM_SALDO", kBI, false},
    {"SIMOTOR_BI0", "SIMOTOR", kBI, false},
    {"NFELOG_BI", "NFELOG", kBI, false},
    {"NFEXML_BI", "NFEXML", kBI, false},
    {"NFEINUTILIZA_BI", "NFEINUTILIZA", kBI, false},
    {"NFEINUTILIZA_BI0", "NFEINUTILIZA", kBI, false},
    // keys
    {"OP_RASPA_BI", "OP_RASPA", kBI, false},
    {"ATEND_CATEGORIA_BI", "ATEND_CATEGORIA", kBI, false},
    {"ATEND_SERVICO_BI", "ATEND_SERVICO", kBI, false},
    {"COD_FUNCIONARIO_BI", "ATEND_FUNCIONARIO", kBI, false},
    {"ATEND_MOVIMENTO_BI", "ATEND_MOVIMENTO", kBI, false},
    {"NF_SERVICO_BI", "NF_SERVICO", kBI, false},
    {"NOTASENV_BI", "NOTASENV", kBI, false},
    {"SEREL_BI0", "SEREL", kBI, false},
    {"OP_APLIC_LIG_BI", "OP_APLIC_LIG", kBI, true},
    {"OP_COBERTURA_BI", "OP_COBERTURA", kBI, true},
    // host rules
    {"COBRANCA_BU0", "COBRANCA", kBU, false},
    {"CTLANCAM_BU0", "CTLANCAM", kBU, false},
    {"NF_SERVICO_AI0", "NF_SERVICO", kAI, false},
    // stock balances
    {"ITEM_AI0", "ITEM", kAI, false},
    {"ITEM_AD0", "ITEM", kAD, false},
    {"MOVIM_AFTER_INSERT", "MOVIM", kAI, false},
    {"MOVIM_AFTER_UPDATE", "MOVIM", kAU, false},
    {"MOVIM_AFTER_DELETE", "MOVIM", kAD, false},
    {"OP_MOVIMCF_AI0", "OP_MOVIMCF", kAI, false},
    {"OP_MOVIMCF_AU0", "OP_MOVIMCF", kAU, false},
    {"OP_MOVIMCF_AD0", "OP_MOVIMCF", kAD, false},
    // shop-floor process
    {"OP_RASPA_AI0", "OP_RASPA", kAI, false},
    {"OP_RASPA_AU0", "OP_RASPA", kAU, false},
    {"OP_ESCARE_AI0", "OP_ESCARE", kAI, false},
    {"OP_INIAUTO_AI0", "OP_INIAUTO", kAI, false},
    {"OP_ENCAUTO_T_AI0", "OP_ENCAUTO_T", kAI, false},
    {"OP_MONTAVULCA_AI0", "OP_MONTAVULCA", kAI, false},
    {"OP_MONTAVULCA_AU0", "OP_MONTAVULCA", kAU, false},
    {"OP_MONTAVULCA_BD0", "OP_MONTAVULCA", kBD, false},
    {"OP_COBERTURA_AI0", "OP_COBERTURA", kAI, true},
    {"OP_COBERTURA_AU0", "OP_COBERTURA", kAU, true},
    {"OP_COBERTURA_BD0", "OP_COBERTURA", kBD, true},
    {"OP_APLIMANC_AI0", "OP_APLIMANC", kAI, true},
    {"OP_APLIMANC_AU0", "OP_APLIMANC", kAU, true},
    {"OP_APLIMANC_BID0", "OP_APLIMANC", kBID, true},
};

// Checks the catalogue three ways: the total of user triggers, each named entry's table, event
// code, position and state, and then the whole set of inactive ones.
TEST(BaselineTriggerCatalogue, CountsEventsPositionsAndStates) {
    fb::Attachment db = freshCopy();
    const auto all = userTriggers(db);
    // An added or dropped user trigger anywhere in the database changes this total.
    EXPECT_EQ(all.size(), 225u);

    for (const ExpectedTrigger& e : kNamedTriggers) {
        SCOPED_TRACE(e.name);
        const auto it = all.find(e.name);
        // ASSERT_NE returns from the test at the first name not found; SCOPED_TRACE adds that name
        // to the failure message.
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->second.table, e.table);
        EXPECT_EQ(it->second.type, e.type);
        EXPECT_EQ(it->second.position, 0);
        EXPECT_EQ(it->second.inactive, e.inactive);
    }

    // Exactly the two key triggers and the six first stock triggers are off; all stand at 0.
    std::set<std::string> inactive;
    // Every trigger, not only the named ones, must sit at position 0, and the inactive set is
    // compared whole, so one more disabled trigger anywhere fails the test too.
    for (const auto& [name, t] : all) {
        if (t.inactive) inactive.insert(name);
        EXPECT_EQ(t.position, 0) << name;
    }
    EXPECT_EQ(inactive,
              (std::set<std::string>{"OP_APLIC_LIG_BI", "OP_COBERTURA_BI", "OP_COBERTURA_AI0", "OP_COBERTURA_AU0",
                                     "OP_COBERTURA_BD0", "OP_APLIMANC_AI0", "OP_APLIMANC_AU0", "OP_APLIMANC_BID0"}));
}

// Sorts before-insert triggers by what their source assigns from GEN_ID and counts each family;
// only type kBI is looked at, so multi-event triggers such as a kBID one are skipped.
TEST(BaselineTriggerCatalogue, RecordNumberAndKeyFamilies) {
    fb::Attachment db = freshCopy();
    const auto all = userTriggers(db);
    static const std::regex drawsRecno(R"(NEW\.SR_RECNO\s*=\s*GEN_ID\()");
    // drawsKey also matches NEW.SR_RECNO = GEN_ID(, which is why it is tried only after drawsRecno
    // fails; both patterns are upper case because userTriggers upper-cased the source, and \s*
    // allows any spacing around the equals sign.
    static const std::regex drawsKey(R"(NEW\.\w+\s*=\s*GEN_ID\()");

    std::set<std::string> numbered;  // tables whose SR_RECNO a before-insert trigger draws
    int recno = 0, keys = 0;
    for (const auto& [name, t] : all) {
        if (t.type != kBI) continue;
        // A trigger that draws SR_RECNO counts once, as a record-number trigger, even if it also
        // draws a key; one matching neither pattern lands in no count.
        if (std::regex_search(t.source, drawsRecno)) {
            ++recno;
            numbered.insert(t.table);
        } else if (std::regex_search(t.source, drawsKey)) {
            ++keys;
        }
    }
    // The two counts need not add up to all before-insert triggers, since those matching neither
    // pattern are left out.
    EXPECT_EQ(recno, 144);
    EXPECT_EQ(keys, 56);

    // Every table with a record number gets one on insert, but for the three left to the host.
    const fb::Result withRecno = db.query(
        "SELECT TRIM(RF.RDB$RELATION_NAME) FROM RDB$RELATION_FIELDS RF"
        "  JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
        " WHERE RF.RDB$FIELD_NAME = 'SR_RECNO' AND R.RDB$VIEW_BLR IS NULL");
    std::set<std::string> missing;
    for (const fb::Row& row : withRecno.rows)
        if (!numbered.count(*row[0])) missing.insert(*row[0]);
    EXPECT_EQ(missing, (std::set<std::string>{"SIGRUPRO", "SIGRUVEN", "SITPCF"}));
}

// ---------------------------------------------------------------------------
// Record numbers

constexpr long long kNext = -1;  // the generator's next value
// The three sentinels are negative so none can be taken for an expected number, all of which are 0
// or above in the cases.
constexpr long long kAsSr = -2;  // the code column ends equal to SR_RECNO
constexpr long long kNone = -3;  // no code column looked at

// One insert into table, judged against gen: given holds column names and SQL literals, so texts
// carry their own quotes, as in {"USUARIO", "'T'"}.
struct RecnoCase {
    const char* what;
    const char* table;
    const char* gen;
    Cols given;
    const char* codeColumn;  // nullptr: the case reads no code column
    long long sr;            // expected SR_RECNO (or kNext)
    long long code;          // expected code (or kAsSr, kNone)
};

// Built once in a function-local static and returned by reference; the cases run in order on one
// database, so SR_RECNO values and generator positions carry over from case to case.
const std::vector<RecnoCase>& recnoCases() {
    // Each what names the trigger variant: copy variants make a code column equal SR_RECNO,
    // null-or-zero variants draw on NULL or 0, null-only variants draw on NULL alone, and CLIENTES
    // takes SR_RECNO from CODIGO_CLI when one is given. A case whose code is a plain number, as
    // SICADTP's 1, shows the code column kept as given.
    static const std::vector<RecnoCase> cases = {
        {"copy variant: null number, code 0 -> both the next value",
         "CFCAIXA",
         "CFCAIXA",
         {{"COD_LANC", "0"}},
         "COD_LANC",
         kNext,
         kAsSr},
        {"copy variant: 0 draws and a differing code follows",
         "MOVIM",
         "MOVIM",
         {{"SR_RECNO", "0"}, {"CODIGO_MOV", "5"}, {"USUARIO", "'T'"}},
         "CODIGO_MOV",
         kNext,
         kAsSr},
        {"copy variant: a given number stays and the code follows it",
         "VENDEDOR",
         "VENDEDOR",
         {{"SR_RECNO", "77"}, {"CODIGO_VEN", "3"}},
         "CODIGO_VEN",
         77,
         77},
        {"copy variant under another name and generator",
         "SIMOTOR",
         "SIMOTOR_GEN",
         {{"SR_RECNO", "0"}, {"CODIGO_MOT", "0"}},
         "CODIGO_MOT",
         kNext,
         kAsSr},
        {"null-or-zero: 0 draws", "COBGER", "COBGER", {{"SR_RECNO", "0"}}, nullptr, kNext, kNone},
        {"null-or-zero: the code column is left alone",
         "TIPOMOV",
         "TIPOMOV",
         {{"CODIGO_TM", "'T1'"}, {"USUARIO", "'T'"}},
         nullptr,
         kNext,
         kNone},
        {"null-or-zero, copy only in a comment",
         "SICADTP",
         "SICADTP",
         {{"CODIGO_TP", "1"}, {"SR_RECNO", "0"}},
         "CODIGO_TP",
         kNext,
         1},
        {"null-or-zero, copy only in a comment", "SIESTPRO", "SIESTPRO", {{"CODIGO_PRO", "2"}}, "CODIGO_PRO", kNext, 2},
        {"null-or-zero under the name _BI0",
         "SIESTUNI",
         "SIESTUNI",
         {{"CODIGO_UNI", "'KG'"}, {"SR_RECNO", "0"}, {"USUARIO", "'T'"}},
         nullptr,
         kNext,
         kNone},
        {"null-or-zero under the name _BI and a GEN_ generator",
         "NFELOG",
         "GEN_NFELOG_ID",
         {{"SR_RECNO", "0"}},
         nullptr,
         kNext,
         kNone},
        {"null-or-zero: a given number stays", "COBRANCA", "COBRANCA", {{"SR_RECNO", "41"}}, nullptr, 41, kNone},
        {"null only: 0 stays", "CTCONTG", "CTCONTG", {{"SR_RECNO", "0"}}, nullptr, 0, kNone},
        {"null only: null draws", "SECTSPED", "SECTSPED", {{"SR_DELETED", "' '"}}, nullptr, kNext, kNone},
        {"null only: 0 stays", "TBCNAE", "TBCNAE", {{"SR_RECNO", "0"}, {"SR_DELETED", "' '"}}, nullptr, 0, kNone},
        {"client code wins over a given number",
         "CLIENTES",
         "CLIENTES",
         {{"CODIGO_CLI", "50"}, {"SR_RECNO", "0"}, {"USUARIO", "'T'"}},
         "CODIGO_CLI",
         50,
         50},
        {"client code wins even over a non-zero number",
         "CLIENTES",
         "CLIENTES",
         {{"CODIGO_CLI", "52"}, {"SR_RECNO", "900"}, {"USUARIO", "'T'"}},
         "CODIGO_CLI",
         52,
         52},
        {"client without number draws one and keeps its code",
         "CLIENTES",
         "CLIENTES",
         {{"CODIGO_CLI", "51"}, {"USUARIO", "'T'"}},
         "CODIGO_CLI",
         kNext,
         51},
    };
    return cases;
}

// Runs every case on one shared copy, reading the generator before and after each insert. kNext
// expects the generator to move by one and SR_RECNO to be its new value: with before = 40, after
// must be 41 and SR_RECNO 41. A fixed sr expects the generator not to move at all.
TEST(BaselineRecordNumbers, FilledOnInsertByVariant) {
    fb::Attachment db = freshCopy();
    for (const RecnoCase& c : recnoCases()) {
        SCOPED_TRACE(std::string(c.table) + ": " + c.what);
        try {
            // Read per case, since earlier cases have already advanced some generators on this
            // shared database.
            const long long before = genValue(db, c.gen);
            std::vector<std::string> exprs = {"CAST(SR_RECNO AS BIGINT)"};
            // The code column is read as a second expression only when the case names one, so
            // row.at(1) exists only then.
            if (c.codeColumn) exprs.push_back(std::string("CAST(") + c.codeColumn + " AS BIGINT)");
            const fb::Row row = insertReturning(db, c.table, c.given, exprs);
            const long long after = genValue(db, c.gen);
            // SR_RECNO was cast to BIGINT in the block, so its text parses with stoll.
            const long long sr = std::stoll(row.at(0).value());
            if (c.sr == kNext) {
                EXPECT_EQ(after, before + 1);
                EXPECT_EQ(sr, before + 1);
            } else {
                EXPECT_EQ(after, before) << "no number should have been drawn";
                EXPECT_EQ(sr, c.sr);
            }
            // kAsSr checks the code against the SR_RECNO just read, kNone skips the code, and any
            // other value is the code expected literally.
            if (c.code == kAsSr) {
                EXPECT_EQ(text(row.at(1)), std::to_string(sr));
            } else if (c.code != kNone) {
                EXPECT_EQ(text(row.at(1)), std::to_string(c.code));
            }
        } catch (const fb::Error& e) {
            // A refused insert is recorded and the loop goes on, so one broken variant does not
            // hide the others.
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(BaselineRecordNumbers, CopyVariantLeavesANullCodeNull) {
    fb::Attachment db = freshCopy();
    // COD_LANC is the key of CFCAIXA: left null by the trigger, the insert is refused for it.
    try {
        insertRow(db, "CFCAIXA", {{"COD_LANC", "NULL"}});
        ADD_FAILURE() << "an insert without COD_LANC was accepted";
    } catch (const fb::Error& e) {
        // Only the column name is looked for, so any message that names COD_LANC passes.
        EXPECT_NE(std::string(e.what()).find("COD_LANC"), std::string::npos) << e.what();
    }
}

// A reduced code is drawn from COD_CT_REDUZIDO for TIPO_CT 'A' even though 999 is given, while 'S'
// keeps 999 and leaves the generator alone. The third case, again 'A', checks that the generator
// moves once more after the 'S' row: with before = 10 there, CODREDU_CT must read 11.
TEST(BaselineRecordNumbers, ReducedCodeOfAnalyticAccounts) {
    fb::Attachment db = freshCopy();
    struct Case {
        const char* tipo;
        const char* codigo;
        bool draws;
    } cases[] = {{"'A'", "101", true}, {"'S'", "102", false}, {"'A'", "103", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.codigo);
        const long long before = genValue(db, "COD_CT_REDUZIDO");
        const fb::Row row =
            insertReturning(db, "CTCONTAS", {{"CODIGO_CT", c.codigo}, {"TIPO_CT", c.tipo}, {"CODREDU_CT", "999"}},
                            {"CAST(CODREDU_CT AS BIGINT)", "CAST(SR_RECNO AS BIGINT)"});
        // SR_RECNO is outside the rule tested; it only has to have been filled with something
        // other than 0.
        EXPECT_NE(text(row.at(1)), "0");
        if (c.draws) {
            EXPECT_EQ(genValue(db, "COD_CT_REDUZIDO"), before + 1);
            EXPECT_EQ(text(row.at(0)), std::to_string(before + 1));
        } else {
            EXPECT_EQ(genValue(db, "COD_CT_REDUZIDO"), before);
            EXPECT_EQ(text(row.at(0)), "999");
        }
    }
}

TEST(BaselineRecordNumbers, NfeInutilizaKeyAlwaysFollowsTheNumber) {
    fb::Attachment db = freshCopy();
    // NFEINUTILIZA has two before-insert triggers at the same position, each with its own
    // generator, and the test does not assume which of them runs first.
    const long long gen1 = genValue(db, "GEN_NFEINUTILIZA_ID"), gen2 = genValue(db, "NFEINUTILIZA_ID");

    const fb::Row drawn =
        insertReturning(db, "NFEINUTILIZA", {}, {"CAST(SR_RECNO AS BIGINT)", "CAST(COD_LANC AS BIGINT)"});
    const long long moved1 = genValue(db, "GEN_NFEINUTILIZA_ID") - gen1;
    const long long moved2 = genValue(db, "NFEINUTILIZA_ID") - gen2;
    // Whichever trigger runs first draws; the other finds the number there.
    EXPECT_EQ(moved1 + moved2, 1);
    // Exactly one of moved1 and moved2 is 1, so the expected value comes from whichever generator
    // moved: with gen1 = 3 and gen2 = 8 it is 4 if the first moved and 9 if the second did.
    const long long expected = moved1 ? gen1 + 1 : gen2 + 1;
    EXPECT_EQ(text(drawn.at(0)), std::to_string(expected));
    EXPECT_EQ(text(drawn.at(1)), std::to_string(expected));

    // Given values: SR_RECNO 40 stays and COD_LANC 7 is replaced by 40, so the code follows the
    // number here too.
    const fb::Row given = insertReturning(db, "NFEINUTILIZA", {{"SR_RECNO", "40"}, {"COD_LANC", "7"}},
                                          {"CAST(SR_RECNO AS BIGINT)", "CAST(COD_LANC AS BIGINT)"});
    EXPECT_EQ(text(given.at(0)), "40");
    EXPECT_EQ(text(given.at(1)), "40");
    // Summing both generators checks that the second insert drew nothing: the total is still only
    // one above the start, from the first insert.
    EXPECT_EQ(genValue(db, "GEN_NFEINUTILIZA_ID") + genValue(db, "NFEINUTILIZA_ID"), gen1 + gen2 + 1);
}

// ---------------------------------------------------------------------------
// Keys

struct KeyCase {
    // One insert whose key column the before-insert trigger may fill from gen.
    const char* table;
    const char* keyColumn;
    const char* gen;
    Cols given;     // the key itself is given here when the case gives one
    long long key;  // expected key (or kNext)
};

// Each case inserts with the key absent, 0 or a number. A missing key column is added as NULL so
// the trigger sees an explicit null. kNext wants a draw of one with the key equal to the new
// value; a given key wants no draw and the key unchanged; a fixed key that was not given is
// checked by value only.
TEST(BaselineKeys, FilledOnInsertWhenMissing) {
    fb::Attachment db = freshCopy();
    // NOTASENV and SEREL give the key as 0 and still expect a draw, while OP_TPBORRA keeps a given
    // 0; LOG_PNEU, OP_INIAUTO and OP_ENCAUTO_T expect fixed keys without giving any.
    const KeyCase cases[] = {
        {"OP_TPBORRA", "COD_BORRA", "GEN_OP_TPBORRA_ID", {{"DESC_BORRA", "'B'"}}, kNext},
        {"OP_TPBORRA", "COD_BORRA", "GEN_OP_TPBORRA_ID", {{"COD_BORRA", "0"}, {"DESC_BORRA", "'B'"}}, 0},
        {"OP_TPBORRA", "COD_BORRA", "GEN_OP_TPBORRA_ID", {{"COD_BORRA", "50"}, {"DESC_BORRA", "'B'"}}, 50},
        {"OP_FABRICANTE", "COD_FABRIC", "GEN_OP_FABRICANTE_ID", {{"NOME_FABRIC", "'F'"}}, kNext},
        {"OP_ROLETADEIRA", "COD_ROLET", "GEN_OP_ROLETADEIRA_ID", {{"DESC_ROLET", "'R'"}}, kNext},
        {"NUCLEOS", "COD_NUCLEO", "GEN_NUCLEOS_ID", {{"DESCRICAO", "'N'"}}, kNext},
        {"LOG_PNEU",
         "COD_LOG",
         "GEN_LOG_PNEU_ID",
         {{"ACAO", "'A'"},
          {"OPER", "100"},
          {"COD_ID_OPER", "1"},
          {"OPERADOR", "'O'"},
          {"DATA", "'2024-01-02'"},
          {"HORA", "'10:00:00'"}},
         140868},
        {"OP_INIAUTO", "COD_INI", "GEN_OP_INIAUTO_ID", {}, 1422},
        {"OP_ENCAUTO_T", "COD_ENCT", "GEN_OP_ENCAUTO_T_ID", {}, 1427},
        {"ATEND_CATEGORIA", "CODIGO", "ATEND_CATEGORIA_GEN", {}, kNext},
        {"ATEND_SERVICO", "CODIGO", "ATEND_SERVICO_GEN", {}, kNext},
        {"ATEND_FUNCIONARIO", "CODIGO", "COD_FUNCIONARIO__GEN", {}, kNext},
        {"NOTASENV", "CODIGO_REG", "NOTASENV", {{"CODIGO_REG", "0"}}, kNext},
        {"SEREL", "CODIGO", "SEREL_GEN", {{"CODIGO", "0"}}, kNext},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.key));
        try {
            const long long before = genValue(db, c.gen);
            Cols given = c.given;
            bool keyGiven = false;
            // col == c.keyColumn compares a std::string with a C string by content, and |= keeps
            // the flag once any column matches.
            for (const auto& [col, v] : given) keyGiven |= col == c.keyColumn;
            if (!keyGiven) given.emplace_back(c.keyColumn, "NULL");
            const fb::Row row =
                insertReturning(db, c.table, given, {std::string("CAST(") + c.keyColumn + " AS BIGINT)"});
            const long long after = genValue(db, c.gen);
            // kNext is tested before keyGiven, so NOTASENV and SEREL, whose cases give 0, are
            // checked for a draw.
            if (c.key == kNext) {
                EXPECT_EQ(after, before + 1);
                EXPECT_EQ(text(row.at(0)), std::to_string(before + 1));
            } else if (keyGiven) {
                EXPECT_EQ(after, before);
                EXPECT_EQ(text(row.at(0)), std::to_string(c.key));
            } else {
                // The generator is read here but not compared.
                EXPECT_EQ(text(row.at(0)), std::to_string(c.key));
            }
        } catch (const fb::Error& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// ---------------------------------------------------------------------------
// Host rules

TEST(BaselineHostRules, CobrancaRefusesADuplicateNossoNumeroOnUpdate) {
    // Two rows with different NOSSO_NUME values, then a third repeating A1 that must be accepted,
    // since COBRANCA_BU0 is a before-update trigger and inserts pass unchecked.
    fb::Attachment db = freshCopy();
    insertRow(db, "COBRANCA", {{"SR_RECNO", "501"}, {"NOSSO_NUME", "'A1'"}});
    insertRow(db, "COBRANCA", {{"SR_RECNO", "502"}, {"NOSSO_NUME", "'B2'"}});
    // Inserts are not checked.
    ASSERT_NO_THROW(insertRow(db, "COBRANCA", {{"SR_RECNO", "503"}, {"NOSSO_NUME", "'A1'"}}));

    // The cases run in order on the same rows, so each outcome depends on the ones before: 501 is
    // refused C3 only because 502 took it in the second case. Setting 503 to A1 passes though 501
    // holds A1, as the value does not change, and the NULL case runs on 504 after the renumbering.
    struct Case {
        const char* sql;
        bool refused;
    } cases[] = {
        {"UPDATE COBRANCA SET NOSSO_NUME = 'A1' WHERE SR_RECNO = 502", true},
        {"UPDATE COBRANCA SET NOSSO_NUME = 'C3' WHERE SR_RECNO = 502", false},
        {"UPDATE COBRANCA SET NOSSO_NUME = 'C3' WHERE SR_RECNO = 501", true},
        {"UPDATE COBRANCA SET NOSSO_NUME = 'A1' WHERE SR_RECNO = 503", false},  // unchanged value
        {"UPDATE COBRANCA SET SR_RECNO = 504 WHERE SR_RECNO = 503", false},     // other columns only
        {"UPDATE COBRANCA SET NOSSO_NUME = NULL WHERE SR_RECNO = 504", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.refused) {
            try {
                db.execute(c.sql);
                ADD_FAILURE() << "accepted";
            } catch (const fb::Error& e) {
                // The check is on the message text the trigger raises, not on an error code.
                EXPECT_NE(std::string(e.what()).find("Nosso Numero duplicado na Tabela"), std::string::npos)
                    << e.what();
            }
        } else {
            EXPECT_NO_THROW(db.execute(c.sql));
        }
    }
    // After the refused cases 501 keeps A1, 502 holds C3, and the old 503 now reads 504 with a
    // null NOSSO_NUME.
    const fb::Result r = db.query("SELECT SR_RECNO, NOSSO_NUME FROM COBRANCA ORDER BY SR_RECNO");
    ASSERT_EQ(r.rows.size(), 3u);
    // substr(0, 2) cuts off the blanks a CHAR column pads with.
    EXPECT_EQ(text(r.rows[0][1]).substr(0, 2), "A1");
    EXPECT_EQ(text(r.rows[1][1]).substr(0, 2), "C3");
    EXPECT_EQ(text(r.rows[2][0]), "504");
    EXPECT_FALSE(r.rows[2][1].has_value());
}

TEST(BaselineHostRules, CtlancamNumberFollowsTheCodeOnUpdate) {
    fb::Attachment db = freshCopy();
    // Both SR_RECNO and CODIGO_LC are given as 0 and come back as the same non-zero number.
    const fb::Row row = insertReturning(db, "CTLANCAM", {{"SR_RECNO", "0"}, {"CODIGO_LC", "0"}},
                                        {"CAST(SR_RECNO AS BIGINT)", "CAST(CODIGO_LC AS BIGINT)"});
    const std::string n = text(row.at(0));
    EXPECT_NE(n, "0");
    EXPECT_EQ(text(row.at(1)), n);

    // Both updates have no WHERE and hit the table's only row; they run in order, so the second
    // starts from 999.
    const struct {
        const char* set;
        const char* sr;
        const char* code;
    } cases[] = {
        {"CODIGO_LC = 999", "999", "999"}, {"SR_RECNO = 5", "999", "999"},  // the number cannot leave the code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        db.execute(std::string("UPDATE CTLANCAM SET ") + c.set);
        const fb::Result r = db.query("SELECT CAST(SR_RECNO AS BIGINT), CAST(CODIGO_LC AS BIGINT) FROM CTLANCAM");
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(text(r.rows[0][0]), c.sr);
        EXPECT_EQ(text(r.rows[0][1]), c.code);
    }
}

// ---------------------------------------------------------------------------
// Stock balances

void stockFixture(fb::Attachment& db) {
    // Six movement types; the tests below expect SINAL_TM 1 to add to the balance, 2 to take from
    // it, 3 to touch cost and last entry only, 0 the last exit only and 4 nothing, while
    // SOMA_CUSTO 'N' keeps the average.
    const char* const setup[] = {
        "INSERT INTO TIPOMOV (CODIGO_TM, DESC_TM, SINAL_TM, SOMA_CUSTO, USUARIO) VALUES ('E1', 'ENTRADA', 1, 'S', 'T')",
        "INSERT INTO TIPOMOV (CODIGO_TM, DESC_TM, SINAL_TM, SOMA_CUSTO, USUARIO) VALUES ('E3', 'ENTRADA SEM SALDO', 3, "
        "'S', 'T')",
        "INSERT INTO TIPOMOV (CODIGO_TM, DESC_TM, SINAL_TM, SOMA_CUSTO, USUARIO) VALUES ('EN', 'ENTRADA SEM CUSTO', 1, "
        "'N', 'T')",
        "INSERT INTO TIPOMOV (CODIGO_TM, DESC_TM, SINAL_TM, SOMA_CUSTO, USUARIO) VALUES ('S2', 'SAIDA', 2, 'N', 'T')",
        "INSERT INTO TIPOMOV (CODIGO_TM, DESC_TM, SINAL_TM, SOMA_CUSTO, USUARIO) VALUES ('S0', 'SAIDA SEM SALDO', 0, "
        "'N', 'T')",
        "INSERT INTO TIPOMOV (CODIGO_TM, DESC_TM, SINAL_TM, SOMA_CUSTO, USUARIO) VALUES ('X4', 'OUTRO', 4, 'S', 'T')",
    };
    for (const char* sql : setup) db.execute(sql);
    // Nine items P1..P9 with SR_RECNO 801..809, so each stock scenario can use its own item; the
    // steps read each item's ITEM_SALDO row, which the ITEM insert creates as
    // ItemCreatesAndDeletesItsBalanceRow shows.
    for (int i = 1; i <= 9; ++i)
        db.execute("INSERT INTO ITEM (CODITEM, DESCRICAO, USUARIO, SR_RECNO) VALUES ('P" + std::to_string(i) +
                   "', 'ITEM', 'T', " + std::to_string(800 + i) + ")");
}

// A movement of MOVIM; its record number is its code.
std::string movim(int id, const char* item, const char* tipo, const char* qtde, const char* custo, const char* data,
                  int fornecedor = 0) {
    // Item, type and date are quoted while quantity and cost go in bare, so "-4" or "3.5" arrive
    // as numbers; the id given as SR_RECNO is what later steps name as CODIGO_MOV.
    return "INSERT INTO MOVIM (SR_RECNO, CODITM_MOV, TIPOMOV, QTDE, CUSTUNIT, DATMOV, CODFOR, USUARIO) VALUES (" +
           std::to_string(id) + ", '" + item + "', '" + tipo + "', " + qtde + ", " + custo + ", '" + data + "', " +
           std::to_string(fornecedor) + ", 'T')";
}

// One statement and the ITEM_SALDO values of one item expected after it.
struct StockStep {
    std::string sql;
    const char* item;
    std::map<std::string, Value> expect;  // ITEM_SALDO column -> value
    // When set, the statement must fail, and the expectations then describe the balance it left
    // untouched.
    bool refused = false;
};

// For a refused step the balance is still read, so its expectations show what the failed statement
// left. An unexpected error is recorded and that step's check skipped. Only the expected columns
// are selected, joined by commas in the map's alphabetical order, and r.first reads them back by
// name.
void runStockSteps(fb::Attachment& db, const std::vector<StockStep>& steps) {
    for (const StockStep& s : steps) {
        SCOPED_TRACE(s.sql);
        if (s.refused) {
            EXPECT_THROW(db.execute(s.sql), fb::Error);
        } else {
            try {
                db.execute(s.sql);
            } catch (const fb::Error& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
        }
        std::string cols;
        for (const auto& [c, v] : s.expect) cols += (cols.empty() ? "" : ", ") + c;
        const fb::Result r = db.query("SELECT " + cols + " FROM ITEM_SALDO WHERE ITEM = '" + std::string(s.item) + "'");
        // ASSERT_EQ returns from runStockSteps, not from the test, so the remaining steps are
        // skipped when the item has no balance row or more than one.
        ASSERT_EQ(r.rows.size(), 1u);
        for (const auto& [c, v] : s.expect)
            EXPECT_TRUE(sameNumber(r.first(c), v)) << c << ": " << text(r.first(c)) << ", expected " << text(v);
    }
}

// An ITEM insert without SR_RECNO makes its ITEM_SALDO row take the item's own number, which is
// why the ITEM_SALDO generator must not move; the balance starts at 0 and the row goes with the
// item on delete.
TEST(BaselineStock, ItemCreatesAndDeletesItsBalanceRow) {
    fb::Attachment db = freshCopy();
    const long long balanceGen = genValue(db, "ITEM_SALDO");
    db.execute("INSERT INTO ITEM (CODITEM, DESCRICAO, USUARIO) VALUES ('NOVO', 'ITEM', 'T')");
    const fb::Result r = db.query(
        "SELECT S.SR_RECNO, I.SR_RECNO AS ITEM_SR, S.SALDO_CF, S.SALATUAL FROM ITEM_SALDO S"
        "  JOIN ITEM I ON I.CODITEM = S.ITEM WHERE S.ITEM = 'NOVO'");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.first("SR_RECNO"), r.first("ITEM_SR"));  // the item's number, not one of its own
    EXPECT_EQ(genValue(db, "ITEM_SALDO"), balanceGen);
    EXPECT_TRUE(sameNumber(r.first("SALDO_CF"), "0"));

    db.execute("DELETE FROM ITEM WHERE CODITEM = 'NOVO'");
    // COUNT(*) comes back as text, hence the comparison with "0".
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM ITEM_SALDO WHERE ITEM = 'NOVO'"), "0");
}

// Entries of sign 1 add to the balance and recompute the average as old balance times old average
// plus quantity times unit cost, over old balance plus quantity.
TEST(BaselineStock, EntriesMoveBalanceAverageCostAndSuppliers) {
    fb::Attachment db = freshCopy();
    stockFixture(db);
    // Traced on P1: (10·5 + 10·7) / 20 = 6; the back-dated 20 at 9 gives (20·6 + 20·9) / 40 = 7.5;
    // the sign-3 entry keeps the balance at 40 yet divides by 50, (40·7.5 + 10·3.5) / 50 = 6.7;
    // entry 109 gives (50·6.7 + 10·13) / 60 = 7.75. Suppliers shift down one place on the sign-1
    // entries checked, even the back-dated one. On P2 a quantity of -4 makes the divisor 4 - 4 =
    // 0.
    runStockSteps(
        db,
        {
            {movim(101, "P1", "E1", "10", "5", "2024-01-10", 7),
             "P1",
             {{"SALATUAL", "10"},
              {"CUSTMEDIO", "5"},
              {"CUSTREPOS", "5"},
              {"ULTAQUIS", "2024-01-10"},
              {"QTDE_ULT_COMPRA", "10"},
              {"ULT_FORNECED1", "7"},
              {"ULT_FORNECED2", "0"},
              {"ULT_FORNECED3", "0"}}},
            {movim(102, "P1", "E1", "10", "7", "2024-01-11", 8),
             "P1",
             {{"SALATUAL", "20"},
              {"CUSTMEDIO", "6"},
              {"CUSTREPOS", "7"},
              {"ULTAQUIS", "2024-01-11"},
              {"ULT_FORNECED1", "8"},
              {"ULT_FORNECED2", "7"},
              {"ULT_FORNECED3", "0"}}},
            // dated before the last entry: average and balance move, the last entry stays
            {movim(103, "P1", "E1", "20", "9", "2024-01-05", 9),
             "P1",
             {{"SALATUAL", "40"},
              {"CUSTMEDIO", "7.5"},
              {"CUSTREPOS", "7"},
              {"ULTAQUIS", "2024-01-11"},
              {"QTDE_ULT_COMPRA", "10"},
              {"ULT_FORNECED1", "9"},
              {"ULT_FORNECED2", "8"},
              {"ULT_FORNECED3", "7"}}},
            // sign 3: average and last entry, not the balance
            {movim(104, "P1", "E3", "10", "3.5", "2024-01-12", 5),
             "P1",
             {{"SALATUAL", "40"}, {"CUSTMEDIO", "6.7"}, {"CUSTREPOS", "3.5"}, {"ULTAQUIS", "2024-01-12"}}},
            // a type that does not recompute the cost
            {movim(105, "P1", "EN", "10", "100", "2024-01-13", 5),
             "P1",
             {{"SALATUAL", "50"}, {"CUSTMEDIO", "6.7"}, {"CUSTREPOS", "100"}}},
            // sign 4: nothing
            {movim(106, "P1", "X4", "10", "1", "2024-01-30", 5),
             "P1",
             {{"SALATUAL", "50"}, {"CUSTMEDIO", "6.7"}, {"ULTAQUIS", "2024-01-13"}}},
            // on the date of the last entry: it becomes the last entry
            {movim(109, "P1", "E1", "10", "13", "2024-01-13", 6),
             "P1",
             {{"SALATUAL", "60"},
              {"CUSTMEDIO", "7.75"},
              {"CUSTREPOS", "13"},
              {"ULTAQUIS", "2024-01-13"},
              {"ULT_FORNECED1", "6"}}},
            // the first entry of an empty item takes its unit cost
            {movim(107, "P2", "E1", "4", "2.5", "2024-01-10"), "P2", {{"SALATUAL", "4"}, {"CUSTMEDIO", "2.5"}}},
            // an entry of minus the balance divides by zero and is refused
            {movim(108, "P2", "E1", "-4", "2.5", "2024-01-11"), "P2", {{"SALATUAL", "4"}, {"CUSTMEDIO", "2.5"}}, true},
        });
}

// Sign 2 subtracts without touching the average, which stays 0 as P3 has no entries. The last exit
// moves only to a later date: 202 on the same date and 204 on an earlier one leave ULTVENDA and
// QTDE_ULT_VENDA as they were. Deleting 202 gives back its 4, -10 + 4 = -6, and deleting the
// sign-0 movement 203 changes nothing.
TEST(BaselineStock, ExitsMoveBalanceAndLastExit) {
    fb::Attachment db = freshCopy();
    stockFixture(db);
    runStockSteps(
        db, {
                {movim(201, "P3", "S2", "5", "1", "2024-01-15"),
                 "P3",
                 {{"SALATUAL", "-5"}, {"ULTVENDA", "2024-01-15"}, {"QTDE_ULT_VENDA", "5"}, {"CUSTMEDIO", "0"}}},
                // same date as the last exit: the last exit stays
                {movim(202, "P3", "S2", "4", "1", "2024-01-15"),
                 "P3",
                 {{"SALATUAL", "-9"}, {"ULTVENDA", "2024-01-15"}, {"QTDE_ULT_VENDA", "5"}}},
                // sign 0: only the last exit
                {movim(203, "P3", "S0", "2", "1", "2024-01-20"),
                 "P3",
                 {{"SALATUAL", "-9"}, {"ULTVENDA", "2024-01-20"}, {"QTDE_ULT_VENDA", "2"}}},
                {movim(204, "P3", "S2", "1", "1", "2024-01-18"),
                 "P3",
                 {{"SALATUAL", "-10"}, {"ULTVENDA", "2024-01-20"}, {"QTDE_ULT_VENDA", "2"}}},
                // undone on delete; the last exit is not restored
                {"DELETE FROM MOVIM WHERE CODIGO_MOV = 202", "P3", {{"SALATUAL", "-6"}, {"ULTVENDA", "2024-01-20"}}},
                {"DELETE FROM MOVIM WHERE CODIGO_MOV = 203", "P3", {{"SALATUAL", "-6"}}},
            });
}

// Each scenario uses its own item, so earlier steps cannot shift its numbers.
TEST(BaselineStock, DeletingAndChangingMovements) {
    fb::Attachment db = freshCopy();
    stockFixture(db);
    // Traced: deleting 303 from P5 takes out its share, (20·6 - 10·7) / 10 = 5; raising 305 from
    // 10 to 12 on P6 gives 22 and (20·6 - 10·7 + 12·7) / 22 = 134 / 22, read as 6.0909. Moving 306
    // to P8 sets P7's balance to 0 but keeps its average. The following USUARIO update changes
    // nothing and serves to read P8, which gets the movement with no ULTAQUIS. P9's exit turned
    // entry gives -3 + 3 + 3 = 3.
    runStockSteps(
        db,
        {
            // deleting the only entry leaves no balance and no average
            {movim(301, "P4", "E1", "10", "5", "2024-01-10"), "P4", {{"SALATUAL", "10"}, {"CUSTMEDIO", "5"}}},
            {"DELETE FROM MOVIM WHERE CODIGO_MOV = 301",
             "P4",
             {{"SALATUAL", "0"}, {"CUSTMEDIO", "0"}, {"ULTAQUIS", "2024-01-10"}, {"CUSTREPOS", "5"}}},
            // deleting one of two entries takes its share out of the average
            {movim(302, "P5", "E1", "10", "5", "2024-01-10"), "P5", {{"SALATUAL", "10"}}},
            {movim(303, "P5", "E1", "10", "7", "2024-01-11"), "P5", {{"SALATUAL", "20"}, {"CUSTMEDIO", "6"}}},
            {"DELETE FROM MOVIM WHERE CODIGO_MOV = 303", "P5", {{"SALATUAL", "10"}, {"CUSTMEDIO", "5"}}},
            // quantity 10 -> 12: balance +2, average recomputed
            {movim(304, "P6", "E1", "10", "5", "2024-01-10"), "P6", {{"SALATUAL", "10"}}},
            {movim(305, "P6", "E1", "10", "7", "2024-01-11"), "P6", {{"SALATUAL", "20"}, {"CUSTMEDIO", "6"}}},
            {"UPDATE MOVIM SET QTDE = 12 WHERE CODIGO_MOV = 305",
             "P6",
             {{"SALATUAL", "22"}, {"CUSTMEDIO", "6.0909"}, {"QTDE_ULT_COMPRA", "10"}}},
            // a column that is not watched changes nothing
            {"UPDATE MOVIM SET USUARIO = 'OUTRO' WHERE CODIGO_MOV = 305",
             "P6",
             {{"SALATUAL", "22"}, {"CUSTMEDIO", "6.0909"}}},
            // moved to another item: the old one is undone (an exact 0 keeps the unit cost) ...
            {movim(306, "P7", "E1", "10", "5", "2024-01-10"), "P7", {{"SALATUAL", "10"}, {"CUSTMEDIO", "5"}}},
            {"UPDATE MOVIM SET CODITM_MOV = 'P8' WHERE CODIGO_MOV = 306",
             "P7",
             {{"SALATUAL", "0"}, {"CUSTMEDIO", "5"}}},
            // ... and the new one takes it
            {"UPDATE MOVIM SET USUARIO = 'OUTRO' WHERE CODIGO_MOV = 306",
             "P8",
             {{"SALATUAL", "10"}, {"CUSTMEDIO", "5"}, {"ULTAQUIS", std::nullopt}}},
            // an exit turned into an entry of another type
            {movim(307, "P9", "S2", "3", "4", "2024-01-10"), "P9", {{"SALATUAL", "-3"}}},
            {"UPDATE MOVIM SET TIPOMOV = 'E1' WHERE CODIGO_MOV = 307", "P9", {{"SALATUAL", "3"}, {"CUSTMEDIO", "4"}}},
        });
}

// OP_MOVIMCF moves ITEM_SALDO.SALDO_CF by its pending rows: inserting with EFETUADO 'N' subtracts
// QTD, turning it to 'S' gives the quantity back and turning it to 'N' takes it again, while
// deleting the effected row 1 changes nothing.
TEST(BaselineStock, ShopFloorBalanceFollowsUneffectedMovements) {
    fb::Attachment db = freshCopy();
    stockFixture(db);
    const std::string ins =
        "INSERT INTO OP_MOVIMCF (COD_MOV, CODITEM_MOV, QTD, CUSTMEDIO, COD_PNEU, COD_OPERACAO, REG_OPERACAO,"
        " EFETUADO, DATA, HORA) VALUES ";
    // The shop-floor balance of both items after each statement.
    struct Step {
        std::string sql;
        const char* p1;
        const char* p2;
    } steps[] = {
        {ins + "(1, 'P1', 3, 0, 1, 190, 1, 'N', '2024-01-02', '10:00:00')", "-3", "0"},
        {"UPDATE OP_MOVIMCF SET EFETUADO = 'S' WHERE COD_MOV = 1", "0", "0"},
        {"UPDATE OP_MOVIMCF SET EFETUADO = 'N' WHERE COD_MOV = 1", "-3", "0"},
        {"UPDATE OP_MOVIMCF SET EFETUADO = 'S' WHERE COD_MOV = 1", "0", "0"},
        {"DELETE FROM OP_MOVIMCF WHERE COD_MOV = 1", "0", "0"},
        {ins + "(2, 'P1', 5, 0, 1, 270, 2, 'S', '2024-01-02', '10:00:00')", "0", "0"},
        {ins + "(3, 'P1', 4, 0, 1, 270, 3, 'N', '2024-01-02', '10:00:00')", "-4", "0"},
        // another item and quantity: the new item gives the new one, the old gets the old back
        {"UPDATE OP_MOVIMCF SET CODITEM_MOV = 'P2', QTD = 6 WHERE COD_MOV = 3", "0", "-6"},
        {"UPDATE OP_MOVIMCF SET QTD = 2 WHERE COD_MOV = 3", "0", "-2"},
        // 'S' -> 'S' still moves a changed quantity
        {"UPDATE OP_MOVIMCF SET QTD = 7 WHERE COD_MOV = 2", "-2", "-2"},
        {"DELETE FROM OP_MOVIMCF WHERE COD_MOV = 3", "-2", "0"},
    };
    // Traced: row 3 pending 4 puts P1 at -4; moved to P2 with QTD 6, P1 gets 4 back and P2 drops
    // to -6; QTD 2 gives P2 -6 + 6 - 2 = -2. Row 2 was inserted effected and moved nothing, yet
    // raising its QTD from 5 to 7 takes the difference, P1 0 - 2 = -2. Deleting pending row 3
    // returns P2's 2.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sql);
        // ASSERT_NO_THROW stops the test at a refused statement, since every later step builds on
        // this one's balances.
        ASSERT_NO_THROW(db.execute(s.sql));
        EXPECT_TRUE(sameNumber(scalar(db, "SELECT SALDO_CF FROM ITEM_SALDO WHERE ITEM = 'P1'"), s.p1));
        EXPECT_TRUE(sameNumber(scalar(db, "SELECT SALDO_CF FROM ITEM_SALDO WHERE ITEM = 'P2'"), s.p2));
    }

    // A null balance stays null; a movement whose item has no balance row changes nothing.
    db.execute("UPDATE ITEM_SALDO SET SALDO_CF = NULL WHERE ITEM = 'P3'");
    db.execute("DELETE FROM ITEM_SALDO WHERE ITEM = 'P4'");
    ASSERT_NO_THROW(db.execute(ins + "(4, 'P3', 1, 0, 1, 190, 4, 'N', '2024-01-02', '10:00:00')"));
    ASSERT_NO_THROW(db.execute(ins + "(5, 'P4', 1, 0, 1, 190, 5, 'N', '2024-01-02', '10:00:00')"));
    EXPECT_FALSE(scalar(db, "SELECT SALDO_CF FROM ITEM_SALDO WHERE ITEM = 'P3'").has_value());
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM ITEM_SALDO WHERE ITEM = 'P4'"), "0");
}

// ---------------------------------------------------------------------------
// Shop-floor process

// Catalogue rows, two premolds, an accessory set and tyres 1001..1004.
void shopFloorFixture(fb::Attachment& db) {
    // Fixed keys throughout let later statements name the rows: premolds 81 and 82, autoclaves 1
    // to 3, accessories 7 to 12 and tyres 1001 to 1004.
    const char* const setup[] = {
        "INSERT INTO OP_TPBORRA (COD_BORRA, DESC_BORRA) VALUES (7, 'BORRACHA')",
        "INSERT INTO OP_TPPNEU (COD_TP, DESC_TP) VALUES (4, 'RADIAL')",
        "INSERT INTO OP_FABRICANTE (COD_FABRIC, NOME_FABRIC) VALUES (21, 'FABRICANTE')",
        "INSERT INTO OP_FORNECEDMP (COD_FORNECEDMP, DESCRICAO) VALUES (31, 'FORNECEDOR')",
        "INSERT INTO OP_DESENHO (COD_DESENHO, COD_TPBORRA, DESC_DESENHO) VALUES (11, 7, 'LISO')",
        "INSERT INTO OP_MEDIDA (COD_MEDIDA, DESC_MEDIDA, PESOSAIDA, COD_TPPNEU) VALUES (41, '295/80', 1.25, 4)",
        "INSERT INTO OP_MODELO (COD_MODELO, COD_FABRICANTE, DESC_MODELO) VALUES (51, 21, 'MODELO')",
        "INSERT INTO OP_MAQRASPA (COD_MAQ, DESC_MAQ) VALUES (1, 'RASPADEIRA')",
        "INSERT INTO SIESTUNI (CODIGO_UNI, NOME_UNI, USUARIO, SR_RECNO) VALUES ('UN', 'UNIDADE', 'T', 9001)",
        "INSERT INTO ITEM (CODITEM, DESCRICAO, USUARIO, SR_RECNO) VALUES ('BANDA01', 'BANDA', 'T', 9001)",
        "INSERT INTO ITEM (CODITEM, DESCRICAO, USUARIO, SR_RECNO) VALUES ('BANDA02', 'BANDA', 'T', 9002)",
        "INSERT INTO ITEM (CODITEM, DESCRICAO, USUARIO, SR_RECNO) VALUES ('ACES01', 'ACESSORIO', 'T', 9003)",
        "INSERT INTO ITEM (CODITEM, DESCRICAO, USUARIO, SR_RECNO) VALUES ('MANC01', 'MANCHAO', 'T', 9004)",
        "INSERT INTO OP_PREMOLD (COD_PREMOLD, COD_PROD, COD_DES, COD_FOR, COD_MEDIDA, DESC_PREMOLD, LARGBANDA,"
        " COMPLEM, COMPBANDA, NUMBANROLO, PESOBANDA, PESOROLO) VALUES (81, 'BANDA01', 11, 31, 'UN', 'PRE 81',"
        " 1, 1, 1, 1, 1, 1)",
        "INSERT INTO OP_PREMOLD (COD_PREMOLD, COD_PROD, COD_DES, COD_FOR, COD_MEDIDA, DESC_PREMOLD, LARGBANDA,"
        " COMPLEM, COMPBANDA, NUMBANROLO, PESOBANDA, PESOROLO) VALUES (82, 'BANDA02', 11, 31, 'UN', 'PRE 82',"
        " 1, 1, 1, 1, 1, 1)",
        "INSERT INTO OP_AUTOCLAVE (COD_AUTOCLAVE, DESC_AUTOCLAVE) VALUES (1, 'AUTOCLAVE 1')",
        "INSERT INTO OP_AUTOCLAVE (COD_AUTOCLAVE, DESC_AUTOCLAVE) VALUES (2, 'AUTOCLAVE 2')",
        "INSERT INTO OP_AUTOCLAVE (COD_AUTOCLAVE, DESC_AUTOCLAVE) VALUES (3, 'AUTOCLAVE 3')",
    };
    for (const char* sql : setup) {
        SCOPED_TRACE(sql);
        db.execute(sql);
    }
    // Accessories 7 to 11 start with NUMPASATUAL 0, so the assembly test counts uses from zero.
    for (int aces : {7, 8, 9, 10, 11})
        db.execute(
            "INSERT INTO OP_ACESSORIOS (COD_ACES, DESC_ACES, COD_ITEM, TIPO_ACES, PESOMETRO, NUMPASATUAL)"
            " VALUES (" +
            std::to_string(aces) + ", 'ACESSORIO', 'ACES01', 1, 2, 0)");
    // Accessory 12 gets no NUMPASATUAL; the assembly test expects it to read NULL and stay so.
    db.execute("INSERT INTO OP_ACESSORIOS (COD_ACES, DESC_ACES, COD_ITEM, TIPO_ACES) VALUES (12, 'NOVO', 'ACES01', 1)");
    // All four tyres start at OPERACAO 130 and REPROCESSO 1, which the process tests compare
    // against.
    for (int pneu = 1001; pneu <= 1004; ++pneu)
        db.execute(
            "INSERT INTO OP_CADPNEU (COD_PNEU, COD_ENTRADA, NUMCOLETA, NUMPNEU, COD_PROCESSO,"
            " COD_FABRICANTE, COD_MEDIDA, COD_MODELO, COD_DESENHO, COD_FORBORRA, COD_TPBORRA, REPROCESSO,"
            " OPERACAO) VALUES (" +
            std::to_string(pneu) + ", 1, 1, 'P" + std::to_string(pneu) + "', 1, 21, 41, 51, 11, 31, 7, 1, 130)");
}

// Column list and values for the user fields most shop-floor inserts carry; the two strings are
// pasted into the same statement, so their order must stay in step.
const char* const kWho = "COD_USUARIO, DATA, HORA, NOME_USUARIO";
const char* const kWhoValues = "5, '2024-03-04', '08:30:00', 'OPERADOR'";

// No COD_RASPA is given, so the key comes from OP_RASPA_BI and GEN_OP_RASPA_ID; machine 1 is the
// one the fixture creates.
std::string raspa(int pneu, int premold) {
    return std::string("INSERT INTO OP_RASPA (COD_PNEU, REPROCESSO, MAQRASPA, PERIMETRO, RAIO, COD_PREMOLD, ") + kWho +
           ") VALUES (" + std::to_string(pneu) + ", 1, 1, 2500, 10, " + std::to_string(premold) + ", " + kWhoValues +
           ")";
}

// Tyre 1001 takes the premold of the scraping record just inserted or updated: 81, then 82 from
// the second record, then 81 again when the first record, key gen + 1, is changed. Tyre 1002 is
// not scraped and its COD_PREMOLD stays null throughout.
TEST(BaselineShopFloor, ScrapingCarriesItsPremoldToTheTyre) {
    fb::Attachment db = freshCopy();
    shopFloorFixture(db);
    const long long gen = genValue(db, "GEN_OP_RASPA_ID");
    const struct {
        std::string sql;
        const char* premold1001;
    } steps[] = {
        {raspa(1001, 81), "81"},
        {raspa(1001, 82), "82"},  // the latest scraping record wins
        {"UPDATE OP_RASPA SET COD_PREMOLD = 81 WHERE COD_RASPA = " + std::to_string(gen + 1), "81"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.sql);
        ASSERT_NO_THROW(db.execute(s.sql));
        EXPECT_EQ(scalar(db, "SELECT COD_PREMOLD FROM OP_CADPNEU WHERE COD_PNEU = 1001"), s.premold1001);
        EXPECT_FALSE(scalar(db, "SELECT COD_PREMOLD FROM OP_CADPNEU WHERE COD_PNEU = 1002").has_value());
    }
    // Keys came from the generator.
    EXPECT_EQ(scalar(db, "SELECT LIST(COD_RASPA, ',') FROM (SELECT COD_RASPA FROM OP_RASPA ORDER BY 1)"),
              std::to_string(gen + 1) + "," + std::to_string(gen + 2));
}

// Tyre 1002 in situation 2 goes first, so the check that no repetition is done yet runs before any
// skiving writes.
TEST(BaselineShopFloor, SkivingInSituation1Or3WritesThePatchRecords) {
    fb::Attachment db = freshCopy();
    shopFloorFixture(db);
    const std::string rep =
        "INSERT INTO OP_OPERACOES_REP (COD_PNEU, REPROCESSO, OPER_ORIG, OPER_REP, REALIZADA) VALUES ";
    // The pending repetitions differ in tyre, reprocessing number and operation, so the final
    // table shows which ones a skiving marks done.
    for (const char* v : {"(1001, 1, 130, 180, 'N')", "(1001, 1, 130, 190, 'N')", "(1001, 1, 130, 220, 'N')",
                          "(1001, 2, 130, 180, 'N')", "(1002, 1, 130, 180, 'N')", "(1003, 1, 130, 190, 'N')"})
        db.execute(rep + v);

    const struct {
        int pneu, situacao;
        bool writes;
    } cases[] = {{1002, 2, false}, {1001, 1, true}, {1003, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pneu) + " situacao " + std::to_string(c.situacao));
        const std::string p = std::to_string(c.pneu);
        // Both generators are read before each insert, since the keys of the new OP_PREPMANC and
        // OP_APLIMANC rows are expected one above them.
        const long long prep = genValue(db, "GEN_OP_PREPMANC_ID"), apl = genValue(db, "GEN_OP_APLIMANC_ID");
        ASSERT_NO_THROW(db.execute(std::string("INSERT INTO OP_ESCARE (COD_PNEU, REPROCESSO, COD_SITPNEU, ") + kWho +
                                   ") VALUES (" + p + ", 1, " + std::to_string(c.situacao) + ", " + kWhoValues + ")"));
        const fb::Result pm = db.query(
            "SELECT COD_PREPMANC, REPROCESSO, QTD_MANC, APROVADO, COD_USUARIO, DATA, HORA, NOME_USUARIO, ALTERADO,"
            "       UTILIZA, COD_OPERACAO FROM OP_PREPMANC WHERE COD_PNEU = " +
            p);
        const fb::Result am = db.query(
            "SELECT COD_APLIMANC, REPROCESSO, COD_USUARIO, DATA, HORA, NOME_USUARIO, ALTERADO, UTILIZA,"
            "       COD_OPERACAO, COD_MANC1 FROM OP_APLIMANC WHERE COD_PNEU = " +
            p);
        const Value operacao = scalar(db, "SELECT OPERACAO FROM OP_CADPNEU WHERE COD_PNEU = " + p);
        if (!c.writes) {
            EXPECT_TRUE(pm.rows.empty());
            EXPECT_TRUE(am.rows.empty());
            EXPECT_EQ(operacao, "130");
            EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM OP_OPERACOES_REP WHERE REALIZADA = 'S'"), "0");
            continue;
        }
        // A writing skiving leaves one OP_PREPMANC row for operation 180 and one OP_APLIMANC row
        // for operation 190, each with the user fields of the skiving.
        ASSERT_EQ(pm.rows.size(), 1u);
        const std::map<std::string, Value> prepExpected = {{"COD_PREPMANC", std::to_string(prep + 1)},
                                                           {"REPROCESSO", "1"},
                                                           {"QTD_MANC", "0"},
                                                           {"APROVADO", "1"},
                                                           {"COD_USUARIO", "5"},
                                                           {"DATA", "2024-03-04"},
                                                           {"NOME_USUARIO", "OPERADOR"},
                                                           {"ALTERADO", "N"},
                                                           {"UTILIZA", "N"},
                                                           {"COD_OPERACAO", "180"}};
        for (const auto& [col, v] : prepExpected) {
            EXPECT_TRUE(sameNumber(pm.first(col), v)) << col << ": " << text(pm.first(col));
        }
        // HORA is searched for rather than compared, so any form of the time that contains
        // 08:30:00 passes.
        EXPECT_NE(text(pm.first("HORA")).find("08:30:00"), std::string::npos);
        ASSERT_EQ(am.rows.size(), 1u);
        const std::map<std::string, Value> aplExpected = {{"COD_APLIMANC", std::to_string(apl + 1)},
                                                          {"REPROCESSO", "1"},
                                                          {"COD_USUARIO", "5"},
                                                          {"DATA", "2024-03-04"},
                                                          {"ALTERADO", "N"},
                                                          {"UTILIZA", "N"},
                                                          {"COD_OPERACAO", "190"},
                                                          {"COD_MANC1", std::nullopt}};
        // COD_MANC1 expected as std::nullopt demands a SQL NULL, as sameNumber treats nulls.
        for (const auto& [col, v] : aplExpected) EXPECT_TRUE(sameNumber(am.first(col), v)) << col;
        // The tyre itself moves on to operation 190.
        EXPECT_EQ(operacao, "190");
    }
    // Only the pending 180 and 190 repetitions of the same tyre and reprocessing are done.
    const fb::Result r = db.query(
        "SELECT COD_PNEU, REPROCESSO, OPER_REP, REALIZADA FROM OP_OPERACOES_REP ORDER BY COD_PNEU, REPROCESSO, "
        "OPER_REP");
    const std::vector<std::vector<std::string>> expected = {{"1001", "1", "180", "S"}, {"1001", "1", "190", "S"},
                                                            {"1001", "1", "220", "N"}, {"1001", "2", "180", "N"},
                                                            {"1002", "1", "180", "N"}, {"1003", "1", "190", "S"}};
    ASSERT_EQ(r.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t j = 0; j < 4; ++j) EXPECT_EQ(text(r.rows[i][j]), expected[i][j]) << "row " << i;
}

// iniciado and encerrado are SQL literals, NULL, a start key or 'N', pasted in as given.
std::string vulca(int pneu, int auto_, const char* iniciado, const char* encerrado) {
    return std::string("INSERT INTO OP_VULCA (COD_PNEU, REPROCESSO, COD_AUTO, NUM_ORDEM, INICIADO, ENCERRADO, ") +
           kWho + ") VALUES (" + std::to_string(pneu) + ", 1, " + std::to_string(auto_) + ", 1, " + iniciado + ", " +
           encerrado + ", " + kWhoValues + ")";
}

// One start on autoclave 1, then three curings: 1001 on autoclave 1 with no start, 1002 already
// tied to the first start, 1003 on autoclave 2. The second start on autoclave 1 must claim 1001
// only, leaving 1002 with the first key and 1003 null.
TEST(BaselineShopFloor, AutoclaveStartTiesOnlyUnclaimedCurings) {
    fb::Attachment db = freshCopy();
    shopFloorFixture(db);
    const long long gen = genValue(db, "GEN_OP_INIAUTO_ID");
    // The two starts draw gen + 1 and gen + 2 in insert order, so their keys are known before the
    // inserts.
    const std::string first = std::to_string(gen + 1), second = std::to_string(gen + 2);
    db.execute("INSERT INTO OP_INIAUTO (COD_AUTO, DATA) VALUES (1, '2024-03-01')");
    db.execute(vulca(1001, 1, "NULL", "'N'"));
    db.execute(vulca(1002, 1, first.c_str(), "'N'"));
    db.execute(vulca(1003, 2, "NULL", "'N'"));
    db.execute("INSERT INTO OP_INIAUTO (COD_AUTO, DATA) VALUES (1, '2024-03-02')");
    const fb::Result r = db.query("SELECT COD_PNEU, INICIADO FROM OP_VULCA ORDER BY COD_PNEU");
    ASSERT_EQ(r.rows.size(), 3u);
    // EXPECT_EQ compares the optional cell with the string directly, so a null cell fails it.
    EXPECT_EQ(r.rows[0][1], second);
    EXPECT_EQ(r.rows[1][1], first);
    EXPECT_FALSE(r.rows[2][1].has_value());
}

TEST(BaselineShopFloor, AutoclaveClosingClosesEverythingOfItsAutoclave) {
    fb::Attachment db = freshCopy();
    shopFloorFixture(db);
    // Starts 1 and 5 belong to autoclave 1 and 9 to autoclave 2, with keys given so the curings
    // can point at them.
    db.execute("INSERT INTO OP_INIAUTO (COD_INI, COD_AUTO) VALUES (1, 1)");
    db.execute("INSERT INTO OP_INIAUTO (COD_INI, COD_AUTO) VALUES (5, 1)");
    db.execute("INSERT INTO OP_INIAUTO (COD_INI, COD_AUTO) VALUES (9, 2)");
    db.execute(vulca(1001, 1, "5", "'N'"));
    db.execute(vulca(1002, 1, "5", "'N'"));
    db.execute(vulca(1003, 1, "5", "NULL"));  // not open: no closing record, but flagged closed
    db.execute(vulca(1004, 2, "9", "'N'"));
    const long long gen = genValue(db, "GEN_OP_ENCAUTO_T_ID");
    const std::string enct = std::to_string(gen + 1);
    ASSERT_NO_THROW(
        db.execute(std::string("INSERT INTO OP_ENCAUTO_T (COD_AUTO, ") + kWho + ") VALUES (1, " + kWhoValues + ")"));

    // Of autoclave 1's starts 1 and 5, the closing records 5.
    EXPECT_EQ(scalar(db, "SELECT COD_INI FROM OP_ENCAUTO_T WHERE COD_ENCT = " + enct), "5");
    const fb::Result tyres = db.query("SELECT COD_PNEU, OPERACAO FROM OP_CADPNEU ORDER BY COD_PNEU");
    // 1001 and 1002 move to operation 320; 1003, whose ENCERRADO was NULL, and 1004, on autoclave
    // 2, stay at 130.
    const char* const operacao[] = {"320", "320", "130", "130"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(tyres.rows.at(i)[1], operacao[i]) << "tyre " << 1001 + i;

    const fb::Result enc = db.query(
        "SELECT COD_PNEU, REPROCESSO, COD_AUTO, COD_USUARIO, DATA, NOME_USUARIO, COD_ENCT, COD_OPERACAO"
        "  FROM OP_ENCAUTCLA ORDER BY COD_PNEU");
    // Closing records exist only for the open curings 1001 and 1002.
    ASSERT_EQ(enc.rows.size(), 2u);
    const char* const expected[2][8] = {{"1001", "1", "1", "5", "2024-03-04", "OPERADOR", "", "320"},
                                        {"1002", "1", "1", "5", "2024-03-04", "OPERADOR", "", "320"}};
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 8; ++j) {
            // Column 6 is COD_ENCT, known only at run time, so it replaces the empty entry; each
            // value is compared by prefix, which lets CHAR padding or a longer date form pass.
            const std::string want = j == 6 ? enct : expected[i][j];
            EXPECT_EQ(text(enc.rows[i][j]).substr(0, want.size()), want) << "row " << i << " col " << j;
        }

    const fb::Result v = db.query("SELECT COD_PNEU, ENCERRADO FROM OP_VULCA ORDER BY COD_PNEU");
    // 1003 is flagged closed though it got no closing record, and 1004 on autoclave 2 stays open.
    const char* const encerrado[] = {"S", "S", "S", "N"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(v.rows.at(i)[1], encerrado[i]) << "tyre " << 1001 + i;

    // An autoclave that was never started: the closing has no start.
    ASSERT_NO_THROW(db.execute("INSERT INTO OP_ENCAUTO_T (COD_ENCT, COD_AUTO) VALUES (77, 3)"));
    // COD_ENCT is given as 77 so the row can be found without reading the generator.
    EXPECT_FALSE(scalar(db, "SELECT COD_INI FROM OP_ENCAUTO_T WHERE COD_ENCT = 77").has_value());
}

// NUMENV, NUMINER, NUMSACO and NUMPRO each name an accessory, and the steps run in order on the
// same counters. Insert 1 counts 8, 10, 7 and 11 once; NUMSACO 7 to 9 takes 7 back to 0 and brings
// 9 to 1; clearing NUMINER and moving NUMPRO to 12 returns 10 and 11 to 0 while 12 stays null; a
// second assembly makes 8 read 2; deleting assembly 1 takes one from 8 and 9.
TEST(BaselineShopFloor, AssemblyCountsTheUsesOfItsAccessories) {
    fb::Attachment db = freshCopy();
    shopFloorFixture(db);
    const struct {
        std::string sql;
        std::map<int, const char*> uses;  // accessory -> NUMPASATUAL
    } steps[] = {
        {std::string("INSERT INTO OP_MONTAVULCA (COD_MONTA, COD_PNEU, REPROCESSO, NUMENV, NUMINER, NUMSACO, NUMPRO, ") +
             kWho + ") VALUES (1, 1001, 1, 8, 10, 7, 11, " + kWhoValues + ")",
         {{7, "1"}, {8, "1"}, {9, "0"}, {10, "1"}, {11, "1"}}},
        {"UPDATE OP_MONTAVULCA SET NUMSACO = 9 WHERE COD_MONTA = 1",
         {{7, "0"}, {8, "1"}, {9, "1"}, {10, "1"}, {11, "1"}}},
        {"UPDATE OP_MONTAVULCA SET NUMINER = NULL, NUMPRO = 12 WHERE COD_MONTA = 1",
         {{7, "0"}, {8, "1"}, {9, "1"}, {10, "0"}, {11, "0"}, {12, nullptr}}},
        {std::string("INSERT INTO OP_MONTAVULCA (COD_MONTA, COD_PNEU, REPROCESSO, NUMENV, ") + kWho +
             ") VALUES (2, 1002, 1, 8, " + kWhoValues + ")",
         {{7, "0"}, {8, "2"}, {9, "1"}, {10, "0"}, {11, "0"}}},
        {"DELETE FROM OP_MONTAVULCA WHERE COD_MONTA = 1", {{7, "0"}, {8, "1"}, {9, "0"}, {10, "0"}, {11, "0"}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.sql);
        ASSERT_NO_THROW(db.execute(s.sql));
        for (const auto& [aces, n] : s.uses) {
            const Value got =
                scalar(db, "SELECT NUMPASATUAL FROM OP_ACESSORIOS WHERE COD_ACES = " + std::to_string(aces));
            // A nullptr in uses means the counter must read NULL.
            if (n) {
                EXPECT_EQ(got, n) << "accessory " << aces;
            } else {
                EXPECT_FALSE(got.has_value()) << "accessory " << aces;  // null stays null
            }
        }
    }
}

// The eight inactive triggers are checked by what does not happen: keys not drawn and nothing
// booked.
TEST(BaselineShopFloor, FirstStockTriggersAndTwoKeyTriggersAreOff) {
    fb::Attachment db = freshCopy();
    shopFloorFixture(db);
    db.execute(raspa(1001, 81));
    // Every balance row is set to SALDO_CF 100 and CUSTMEDIO 2, so any booking by a coverage or
    // patch trigger would show as a SALDO_CF other than 100.
    db.execute("UPDATE ITEM_SALDO SET SALDO_CF = 100, CUSTMEDIO = 2");

    // Without their key trigger these tables need the key from the insert.
    const struct {
        std::string without, with;
        const char* key;
    } keyless[] = {
        {std::string("INSERT INTO OP_COBERTURA (COD_PNEU, REPROCESSO, NUMROLETA, COD_LIGACAO, ") + kWho +
             ") VALUES (1001, 1, 1, 7, " + kWhoValues + ")",
         std::string("INSERT INTO OP_COBERTURA (COD_COB, COD_PNEU, REPROCESSO, NUMROLETA, COD_LIGACAO, ") + kWho +
             ") VALUES (3, 1001, 1, 1, 7, " + kWhoValues + ")",
         "COD_COB"},
        {std::string("INSERT INTO OP_APLIC_LIG (COD_PNEU, REPROCESSO, LOTE1, COD_OPERACAO, COD_LIGACAO, ") + kWho +
             ") VALUES (1001, 1, 1, 270, 7, " + kWhoValues + ")",
         std::string("INSERT INTO OP_APLIC_LIG (COD_LIG, COD_PNEU, REPROCESSO, LOTE1, COD_OPERACAO, COD_LIGACAO, ") +
             kWho + ") VALUES (4, 1001, 1, 1, 270, 7, " + kWhoValues + ")",
         "COD_LIG"},
    };
    // The error refusing the keyless insert must name the key column, and the same insert with an
    // explicit key must then pass.
    for (const auto& k : keyless) {
        SCOPED_TRACE(k.key);
        try {
            db.execute(k.without);
            ADD_FAILURE() << "accepted without " << k.key;
        } catch (const fb::Error& e) {
            EXPECT_NE(std::string(e.what()).find(k.key), std::string::npos) << e.what();
        }
        // The OP_COBERTURA row with key 3 is the one the change list below updates and deletes.
        EXPECT_NO_THROW(db.execute(k.with));
    }

    // Coverage and patch records book nothing and leave the balances alone.
    const char* const changes[] = {
        "UPDATE OP_COBERTURA SET COD_LIGACAO = 8 WHERE COD_COB = 3",
        "INSERT INTO OP_APLIMANC (COD_APLIMANC, COD_PNEU, REPROCESSO, COD_MANC1, QTD_MANC1, COD_MANC2, QTD_MANC2,"
        " COD_USUARIO, DATA, HORA, NOME_USUARIO) VALUES (6, 1001, 1, 'MANC01', 2, 'BANDA01', 1, 5, '2024-03-04',"
        " '08:30:00', 'OPERADOR')",
        "UPDATE OP_APLIMANC SET QTD_MANC1 = 3 WHERE COD_APLIMANC = 6",
        "DELETE FROM OP_APLIMANC WHERE COD_APLIMANC = 6",
        "DELETE FROM OP_COBERTURA WHERE COD_COB = 3",
    };
    for (const char* sql : changes) {
        SCOPED_TRACE(sql);
        ASSERT_NO_THROW(db.execute(sql));
        // Checked after each statement: OP_MOVIMCF stays empty and no balance has left 100.
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM OP_MOVIMCF"), "0");
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM ITEM_SALDO WHERE SALDO_CF <> 100"), "0");
    }
}

}  // namespace
