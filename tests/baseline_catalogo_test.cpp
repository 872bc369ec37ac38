// The baseline script the program carries against the database it creates
// from it: each kind of statement is there as often as the schema needs and
// left as many objects; every foreign key points at the primary or unique key
// of the columns its statement names; every constraint and index the script
// names fits the 31 characters of a catalogue name and stands in the database
// as declared.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "baseline/script_runner.h"
#include "db/firebird.h"
#include "tests/support/catalog.h"
#include "tests/support/testdb.h"

namespace {

using catalog::text;

// The statements of the script, each on one line (its lines joined by blanks),
// without comments and terminators.
std::vector<std::string> statements() {
    std::vector<std::string> out;
    std::string cur;
    char term = ';';
    bool comment = false;
    for (const std::string& l : baseline::baselineLines()) {
        if (cur.empty() && (comment || l.rfind("/*", 0) == 0)) {
            comment = l.find("*/") == std::string::npos;
            continue;
        }
        if (cur.empty() && l.rfind("SET TERM ", 0) == 0) {
            term = l.size() > 9 ? l[9] : ';';
            continue;
        }
        if (!cur.empty() && !l.empty()) cur += ' ';
        cur += l;
        const auto last = cur.find_last_not_of(' ');
        if (last != std::string::npos && cur[last] == term) {
            cur.erase(last);
            out.push_back(cur);
            cur.clear();
        }
    }
    EXPECT_EQ(cur.find_first_not_of(' '), std::string::npos) << "a statement without its terminator: " << cur;
    return out;
}

std::string unquoted(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '"' && c != ' ') out += c;
    return out;
}

// A key as a statement declares it or as the catalogue holds it.
struct Key {
    std::string table, type, columns;  // columns comma-separated, in order
    std::string refTable, refColumns, index;
    bool operator==(const Key&) const = default;
};

// Named keys of the script, by name; unnamed ones counted by table and type.
struct ScriptKeys {
    std::map<std::string, Key> named;
    std::map<std::string, int> unnamed;  // "TABLE TYPE" -> how many
};

ScriptKeys scriptKeys(const std::vector<std::string>& stmts) {
    static const std::regex key(
        R"(ALTER TABLE (\S+) ADD (?:CONSTRAINT (\S+) )?(UNIQUE|PRIMARY KEY|FOREIGN KEY) \(([^)]*)\))"
        R"((?: REFERENCES (\S+) \(([^)]*)\))?(.*))");
    static const std::regex usingIndex(R"(USING (?:DESC |DESCENDING |ASC |ASCENDING )?INDEX (\S+))");
    ScriptKeys out;
    for (const auto& s : stmts) {
        std::smatch m;
        if (s.rfind("ALTER TABLE", 0) != 0) continue;
        EXPECT_TRUE(std::regex_match(s, m, key)) << "a key statement not understood: " << s;
        if (m.empty()) continue;
        Key k{m[1], m[3], unquoted(m[4]), m[5], unquoted(m[6]), ""};
        const std::string rest = m[7];
        std::smatch u;
        if (std::regex_search(rest, u, usingIndex)) k.index = u[1];
        if (m[2].matched) {
            EXPECT_TRUE(out.named.emplace(m[2], k).second) << "named twice: " << m[2];
        } else {
            ++out.unnamed[k.table + " " + k.type];
        }
    }
    return out;
}

class BaselineCatalogo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            db_ = new fb::Attachment(testdb::openFreshBaseline("baseline_catalogo"));
        } catch (const std::exception& e) {
            setupError_ = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(db_, nullptr) << "no baseline database: " << setupError_; }
    static fb::Attachment& db() { return *db_; }
    static long count(const std::string& sql) { return catalog::num(db().query(sql).rows.at(0), 0); }

    // Keys of the user tables as the catalogue holds them, by name; the
    // referenced side filled in for foreign keys (type of the key they
    // point at in `refType`).
    static std::map<std::string, Key> catalogueKeys(std::map<std::string, std::string>& refType) {
        std::map<std::string, std::string> columns;
        for (const auto& r : db().query("SELECT TRIM(RDB$INDEX_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS"
                                        " ORDER BY RDB$INDEX_NAME, RDB$FIELD_POSITION")
                                 .rows) {
            auto& c = columns[text(r, 0)];
            c += (c.empty() ? "" : ",") + text(r, 1);
        }
        std::map<std::string, Key> keys;
        for (const auto& r : db().query("SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$RELATION_NAME),"
                                        " TRIM(C.RDB$CONSTRAINT_TYPE), TRIM(C.RDB$INDEX_NAME)"
                                        " FROM RDB$RELATION_CONSTRAINTS C"
                                        " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME"
                                        " WHERE C.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')"
                                        " AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0")
                                 .rows)
            keys[text(r, 0)] = Key{text(r, 1), text(r, 2), columns[text(r, 3)], "", "", text(r, 3)};
        for (const auto& r : db().query("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONST_NAME_UQ)"
                                        " FROM RDB$REF_CONSTRAINTS")
                                 .rows) {
            auto fk = keys.find(text(r, 0));
            auto target = keys.find(text(r, 1));
            if (fk == keys.end()) continue;
            if (target == keys.end()) {
                refType[fk->first] = "missing " + text(r, 1);
                continue;
            }
            fk->second.refTable = target->second.table;
            fk->second.refColumns = target->second.columns;
            refType[fk->first] = target->second.type;
        }
        return keys;
    }

private:
    static fb::Attachment* db_;
    static std::string setupError_;
};

fb::Attachment* BaselineCatalogo::db_ = nullptr;
std::string BaselineCatalogo::setupError_;

// Per kind of statement: how many the script holds, and how many objects of
// that kind the created database holds.
TEST_F(BaselineCatalogo, EachKindOfStatementLeftItsObjects) {
    const std::string userRelations = " FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS ";
    const std::string userKeys =
        " FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = C.RDB$RELATION_NAME"
        " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND C.RDB$CONSTRAINT_TYPE = ";
    const std::string ownIndices =
        " FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM"
        " RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)";
    struct Case {
        const char* kind;
        const char* statement;  // how a statement of the kind begins
        int expected;
        std::string catalogue;  // SELECT COUNT(*) of the objects; "" when the kind leaves none of its own
    };
    const Case cases[] = {
        {"dialect", "SET SQL DIALECT 3", 1, ""},
        {"names", "SET NAMES ISO8859_1", 1, ""},
        {"domains", "CREATE DOMAIN ", 276,
         "SELECT COUNT(*) FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
         " AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'"},
        {"generators", "CREATE GENERATOR ", 225,
         "SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"generator values", "SET GENERATOR ", 225, ""},
        {"exceptions", "CREATE EXCEPTION ", 1,
         "SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"procedures", "CREATE PROCEDURE ", 2,
         "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"procedure bodies", "ALTER PROCEDURE ", 2, ""},
        {"tables", "CREATE TABLE ", 225, "SELECT COUNT(*)" + userRelations + "NULL"},
        {"views", "CREATE VIEW ", 1, "SELECT COUNT(*)" + userRelations + "NOT NULL"},
        {"seed rows", "INSERT INTO ", 70, ""},
        {"unique keys", "ALTER TABLE ", 148, "SELECT COUNT(*)" + userKeys + "'UNIQUE'"},
        {"primary keys", "ALTER TABLE ", 169, "SELECT COUNT(*)" + userKeys + "'PRIMARY KEY'"},
        {"foreign keys", "ALTER TABLE ", 231, "SELECT COUNT(*)" + userKeys + "'FOREIGN KEY'"},
        {"indices", "CREATE INDEX ", 235, "SELECT COUNT(*)" + ownIndices + " AND COALESCE(I.RDB$INDEX_TYPE, 0) = 0"},
        {"descending indices", "CREATE DESCENDING INDEX ", 212,
         "SELECT COUNT(*)" + ownIndices + " AND I.RDB$INDEX_TYPE = 1"},
        {"triggers", "CREATE TRIGGER ", 225,
         "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    };
    const auto stmts = statements();
    std::set<std::size_t> claimed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string kind = c.kind;
        int n = 0;
        for (std::size_t i = 0; i < stmts.size(); ++i) {
            const std::string& s = stmts[i];
            if (s.rfind(c.statement, 0) != 0) continue;
            // The three kinds of key share their opening words.
            if (kind == "unique keys" && s.find(" UNIQUE (") == std::string::npos) continue;
            if (kind == "primary keys" && s.find(" PRIMARY KEY (") == std::string::npos) continue;
            if (kind == "foreign keys" && s.find(" FOREIGN KEY (") == std::string::npos) continue;
            ++n;
            EXPECT_TRUE(claimed.insert(i).second) << "counted twice: " << s;
        }
        EXPECT_EQ(n, c.expected) << "statements in the script";
        if (!c.catalogue.empty()) {
            EXPECT_EQ(count(c.catalogue), c.expected) << "objects in the database";
        }
    }
    for (std::size_t i = 0; i < stmts.size(); ++i)
        EXPECT_TRUE(claimed.count(i)) << "a statement of no known kind: " << stmts[i];

    // Every seed row is in the table its statement names (the triggers, which
    // could add rows, come after the seed rows).
    std::map<std::string, long> seeded;
    static const std::regex insert(R"(INSERT INTO (\S+) ?\(.*)");
    for (const auto& s : stmts) {
        std::smatch m;
        if (std::regex_match(s, m, insert)) ++seeded[m[1]];
    }
    long total = 0;
    for (const auto& [table, n] : seeded) {
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + table), n) << table;
        total += n;
    }
    EXPECT_EQ(total, 70);
}

// A foreign key points at the primary or unique key of the columns its
// statement names, and is backed by the index the statement names, if any.
TEST_F(BaselineCatalogo, EveryForeignKeyPointsAtThePrimaryOrUniqueKeyItNames) {
    const ScriptKeys script = scriptKeys(statements());
    std::map<std::string, std::string> refType;
    const auto keys = catalogueKeys(refType);

    int foreign = 0;
    for (const auto& [name, want] : script.named) {
        if (want.type != "FOREIGN KEY") continue;
        ++foreign;
        SCOPED_TRACE(name);
        const auto it = keys.find(name);
        ASSERT_NE(it, keys.end()) << "foreign key missing";
        const Key& got = it->second;
        EXPECT_TRUE(refType[name] == "PRIMARY KEY" || refType[name] == "UNIQUE") << refType[name];
        EXPECT_EQ(got.table, want.table);
        EXPECT_EQ(got.columns, want.columns);
        EXPECT_EQ(got.refTable, want.refTable);
        EXPECT_EQ(got.refColumns, want.refColumns);
        if (!want.index.empty()) {
            EXPECT_EQ(got.index, want.index) << "backing index";
        }
    }
    EXPECT_EQ(foreign, 231);
    for (const auto& [name, k] : keys)
        if (k.type == "FOREIGN KEY") {
            EXPECT_TRUE(script.named.count(name)) << "not in the script: " << name;
        }
}

// Names of constraints and indices are catalogue names of at most 31
// characters, and each stands in the database as the script declares it.
TEST_F(BaselineCatalogo, ConstraintAndIndexNamesFitAndStandAsDeclared) {
    const auto stmts = statements();
    const ScriptKeys script = scriptKeys(stmts);
    std::map<std::string, std::string> refType;
    const auto keys = catalogueKeys(refType);

    for (const auto& [name, want] : script.named) {
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 31u);
        if (!want.index.empty()) {
            EXPECT_LE(want.index.size(), 31u) << want.index;
        }
        const auto it = keys.find(name);
        ASSERT_NE(it, keys.end()) << "constraint missing";
        EXPECT_EQ(it->second.table, want.table);
        EXPECT_EQ(it->second.type, want.type);
        EXPECT_EQ(it->second.columns, want.columns);
    }
    // Keys without a name of their own: the server names them, one per statement.
    std::map<std::string, int> serverNamed;
    for (const auto& [name, k] : keys)
        if (!script.named.count(name)) ++serverNamed[k.table + " " + k.type];
    EXPECT_EQ(serverNamed, script.unnamed);

    struct Index {
        std::string table, columns;
        bool descending = false;
        bool operator==(const Index&) const = default;
    };
    static const std::regex create(R"(CREATE (DESCENDING )?INDEX (\S+) ON (\S+) ?\(([^)]*)\))");
    std::map<std::string, Index> declared;
    for (const auto& s : stmts) {
        if (s.rfind("CREATE", 0) != 0 || s.find(" INDEX ") == std::string::npos) continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(s, m, create)) << "an index statement not understood: " << s;
        if (m.empty()) continue;
        EXPECT_TRUE(declared.emplace(m[2], Index{m[3], unquoted(m[4]), m[1].matched}).second) << m[2];
    }
    std::map<std::string, Index> held;
    for (const auto& r : db().query("SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME),"
                                    " COALESCE(I.RDB$INDEX_TYPE, 0), TRIM(S.RDB$FIELD_NAME)"
                                    " FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S"
                                    " ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                                    " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"
                                    " ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION")
                             .rows) {
        Index& ix = held[text(r, 0)];
        ix.table = text(r, 1);
        ix.descending = catalog::num(r, 2) == 1;
        ix.columns += (ix.columns.empty() ? "" : ",") + text(r, 3);
    }
    EXPECT_EQ(declared.size(), 447u);
    for (const auto& [name, want] : declared) {
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 31u);
        const auto it = held.find(name);
        ASSERT_NE(it, held.end()) << "index missing";
        EXPECT_EQ(it->second, want);
    }
}

}  // namespace
