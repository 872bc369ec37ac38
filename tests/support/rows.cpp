/*
 * Gives each test its own attached baseline copy named after the test, and builds inserts that
 * fill the required columns a test leaves out. requiredFillers reads the catalogue for NOT NULL
 * columns without a default and picks a literal for each, from its check text or from its field
 * type. insertSql then lays the given columns over those fillers.
 */
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "tests/support/testdb.h"

namespace rows {

fb::Attachment freshCopyForTest(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + info->test_suite_name() + "_" + info->name();
    // Every character other than a letter or digit becomes '_'. For example, "R" + "Suite/0" + "_"
    // + "Test" gives "RSuite_0_Test".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return testdb::openFreshBaseline(name);
}

std::string text(const Value& v) { return v.value_or("<null>"); }

std::map<std::string, std::string> requiredFillers(fb::Attachment& db, const std::string& table) {
    // The table name goes into the query text as given, so it must match the catalogue's spelling.
    const fb::Result r = db.query(
        "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, CAST(F.RDB$VALIDATION_SOURCE AS VARCHAR(4000))"
        "  FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
        " WHERE RF.RDB$RELATION_NAME = '" +
        table +
        "'"
        "   AND (COALESCE(RF.RDB$NULL_FLAG, 0) = 1 OR COALESCE(F.RDB$NULL_FLAG, 0) = 1)"
        "   AND RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL"
        "   AND RF.RDB$FIELD_NAME <> 'SR_RECNO'");  // left to the triggers
    // Example: a check IN ('A','B') gives 'A', and BETWEEN 5 AND 9 gives 5. A number may not
    // follow a letter, digit, underscore or dot, so digits inside names such as COL1 are not
    // taken.
    static const std::regex quoted("'([^']*)'"), number(R"((^|[^\w.])(-?\d+(\.\d+)?))");
    std::map<std::string, std::string> out;
    for (const fb::Row& row : r.rows) {
        const std::string check = row[2].value_or("");
        std::smatch m;
        std::string lit;
        if (std::regex_search(check, m, quoted)) lit = "'" + m[1].str() + "'";
        else if (std::regex_search(check, m, number)) lit = m[2].str();
        else {
            // There is no literal in the check, so the field type code picks one; any unlisted
            // code gets 1.
            switch (std::stoi(*row[1])) {
                case 12: lit = "'2024-01-02'"; break;
                case 13: lit = "'10:00:00'"; break;
                case 35: lit = "'2024-01-02 10:00:00'"; break;
                case 14:
                case 37:
                case 261: lit = "'1'"; break;
                case 23: lit = "FALSE"; break;
                default: lit = "1";
            }
        }
        out[*row[0]] = lit;
    }
    return out;
}

std::string insertSql(fb::Attachment& db, const std::string& table, const Cols& given) {
    std::map<std::string, std::string> all = requiredFillers(db, table);
    // Given columns replace the fillers, and the map orders all columns by name.
    for (const auto& [c, v] : given) all[c] = v;
    std::string cols, vals;
    for (const auto& [c, v] : all) {
        cols += (cols.empty() ? "" : ", ") + ("\"" + c + "\"");
        vals += (vals.empty() ? "" : ", ") + v;
    }
    return "INSERT INTO " + table + " (" + cols + ") VALUES (" + vals + ")";
}

void insertRow(fb::Attachment& db, const std::string& table, const Cols& given) {
    db.execute(insertSql(db, table, given));
}

}  // namespace rows
