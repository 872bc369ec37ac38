/*
 * Reads column definitions from Firebird's system tables and spells their types as text, so tests
 * can compare a table's columns with an expected list. columnsByTable runs one query and turns the
 * first seven columns of each row into a FieldType through fieldType. It then spells that type
 * either as a definition or as the table shows it. expectColumns compares the expected and read
 * columns position by position.
 */
#include "tests/support/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace catalog {

// A null column reads as an empty string, so a missing charset or collation compares equal to "".
std::string text(const fb::Row& r, std::size_t i) { return r.at(i).value_or(""); }

long num(const fb::Row& r, std::size_t i) { return r.at(i) ? std::stol(*r.at(i)) : 0; }

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Strips a leading DEFAULT keyword in any letter case: "  default 'A' " gives "'A'". A source
// without the keyword comes back only trimmed.
std::string defaultValue(const std::string& source) {
    std::string s = trim(source);
    std::string head = s.substr(0, 7);
    for (char& ch : head) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return head == "DEFAULT" ? trim(s.substr(7)) : s;
}

// Reads seven consecutive columns starting at first, which must come in the order
// kFieldTypeColumns selects them.
FieldType fieldType(const fb::Row& r, std::size_t first) {
    FieldType t;
    t.type = num(r, first);
    t.sub = num(r, first + 1);
    t.precision = num(r, first + 2);
    t.scale = num(r, first + 3);
    t.length = num(r, first + 4);
    t.segment = num(r, first + 5);
    t.charset = text(r, first + 6);
    return t;
}

namespace {

// Every type but a blob, without a character set.
std::string plainType(const FieldType& t) {
    // The codes are Firebird's RDB$FIELD_TYPE values. Subtype 1 or 2 on an integer type means
    // NUMERIC or DECIMAL, whose scale is stored negative: type 8, sub 1, precision 9, scale -2
    // gives NUMERIC(9,2). An unknown code still comes back as text naming it.
    switch (t.type) {
        case 7:
        case 8:
        case 16:
            if (t.sub == 1 || t.sub == 2)
                return std::string(t.sub == 1 ? "NUMERIC(" : "DECIMAL(") + std::to_string(t.precision) + "," +
                       std::to_string(-t.scale) + ")";
            return t.type == 7 ? "SMALLINT" : t.type == 8 ? "INTEGER" : "BIGINT";
        case 10: return "FLOAT";
        case 27: return "DOUBLE PRECISION";
        case 12: return "DATE";
        case 13: return "TIME";
        case 35: return "TIMESTAMP";
        case 14: return "CHAR(" + std::to_string(t.length) + ")";
        case 37: return "VARCHAR(" + std::to_string(t.length) + ")";
    }
    return "type " + std::to_string(t.type);
}

}  // namespace

std::string tableType(const FieldType& t) {
    // No suffix is added when the charset is missing or ISO8859_1. Otherwise CHAR, VARCHAR and
    // blobs get one, e.g. "VARCHAR(20) CHARACTER SET UTF8".
    const bool ownCharset = t.charset.empty() || t.charset == "ISO8859_1";
    const auto withCharset = [&](std::string s) { return ownCharset ? s : s + " CHARACTER SET " + t.charset; };
    if (t.type == 261) return withCharset("BLOB SUB_TYPE " + std::to_string(t.sub));
    if (t.type == 14 || t.type == 37) return withCharset(plainType(t));
    return plainType(t);
}

std::string definitionType(const FieldType& t, bool textBlobCharset) {
    if (t.type != 261) return plainType(t);
    std::string s = "BLOB SUB_TYPE " + std::to_string(t.sub) + " SEGMENT SIZE " + std::to_string(t.segment);
    if (textBlobCharset && t.sub == 1) s += " CHARACTER SET " + t.charset;
    return s;
}

std::map<std::string, std::vector<Column>> columnsByTable(fb::Attachment& db, const std::string& where,
                                                          Spelling spelling) {
    const fb::Result res =
        db.query(std::string("SELECT ") + kFieldTypeColumns +
                 ","
                 "       TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), TRIM(RF.RDB$FIELD_SOURCE),"
                 "       RF.RDB$NULL_FLAG, CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(2000)), TRIM(CO.RDB$COLLATION_NAME)"
                 "  FROM RDB$RELATION_FIELDS RF"
                 "  JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
                 "  JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                 "  LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
                 "  LEFT JOIN RDB$COLLATIONS CO ON CO.RDB$COLLATION_ID = RF.RDB$COLLATION_ID"
                 "        AND CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
                 " WHERE " +
                 where + " ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION");
    std::map<std::string, std::vector<Column>> out;
    for (const auto& r : res.rows) {
        const FieldType field = fieldType(r);
        Column c;
        c.name = text(r, 8);
        c.source = text(r, 9);
        if (spelling == Spelling::Definition) c.type = definitionType(field, false);
        else  // a column declared with a plain type gets a system-named field of its own
            c.type = c.source.rfind("RDB$", 0) == 0 ? tableType(field) : c.source;
        c.notNull = num(r, 10) == 1;
        // Only the column's own default source is read; a default set on the domain is not
        // selected by this query.
        if (r.at(11)) c.def = defaultValue(*r.at(11));
        c.collation = text(r, 12);
        out[text(r, 7)].push_back(c);
    }
    return out;
}

// The counts are compared once, then the longer list is walked so each missing or extra position
// fails on its own. A column out of place shows up as name mismatches at every shifted position.
void expectColumns(const std::vector<const ExpectedColumn*>& want, const std::vector<Column>& got) {
    EXPECT_EQ(got.size(), want.size()) << "column count";
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        if (i >= got.size()) {
            ADD_FAILURE() << "missing column " << want[i]->column << " at position " << i;
            continue;
        }
        if (i >= want.size()) {
            ADD_FAILURE() << "extra column " << got[i].name << " at position " << i;
            continue;
        }
        const ExpectedColumn& w = *want[i];
        const Column& g = got[i];
        SCOPED_TRACE(w.column);
        EXPECT_EQ(g.name, w.column) << "column at position " << i;
        EXPECT_EQ(g.type, w.type);
        EXPECT_EQ(g.notNull, w.notNull) << "NOT NULL";
        EXPECT_EQ(g.def, w.def ? std::optional<std::string>(w.def) : std::nullopt) << "own default";
    }
}

}  // namespace catalog
