// Reading the system tables of a database the way the schema tests compare
// them: field types written as a statement would write them, column defaults,
// and the columns of tables and views in position order.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/firebird.h"

namespace catalog {

// A catalogue value as text ("" for NULL) and as a number (0 for NULL).
std::string text(const fb::Row& r, std::size_t i);
long num(const fb::Row& r, std::size_t i);

// Without the blanks, tabs and line ends at either end.
std::string trim(const std::string& s);

// A default's source without its keyword: "DEFAULT 'N'" -> "'N'".
std::string defaultValue(const std::string& source);

// A field's type as RDB$FIELDS keeps it.
struct FieldType {
    long type = 0, sub = 0, precision = 0, scale = 0, length = 0, segment = 0;
    std::string charset;  // "" when the field has none
};

// The select list that fieldType() reads, RDB$FIELDS as F left-joined to
// RDB$CHARACTER_SETS as CS on its character set.
inline constexpr const char* kFieldTypeColumns =
    "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE,"
    " F.RDB$CHARACTER_LENGTH, F.RDB$SEGMENT_LENGTH, TRIM(CS.RDB$CHARACTER_SET_NAME)";

// The seven values of kFieldTypeColumns, starting at column `first` of the row.
FieldType fieldType(const fb::Row& r, std::size_t first = 0);

// As a shop-floor table statement writes it: a character set only where it is
// not the database's own (ISO8859_1), blobs without a segment size.
std::string tableType(const FieldType& t);

// As the host application's definitions write it: text types without a
// character set, blobs with their segment size; a text blob (sub-type 1)
// names its character set when `textBlobCharset`.
std::string definitionType(const FieldType& t, bool textBlobCharset);

// How columnsByTable() writes Column::type.
enum class Spelling {
    Declared,    // the domain, or for a column declared with a plain type tableType()
    Definition,  // definitionType() of the column's field, domain or not
};

// A column of a table or view as the catalogue holds it.
struct Column {
    std::string name;
    std::string source;              // the domain; RDB$nnn for a column declared with a plain type
    std::string type;                // as the Spelling asked for
    bool notNull = false;            // NOT NULL on the column itself, not from its domain
    std::optional<std::string> def;  // the column's own default, as defaultValue() gives it
    std::string collation;           // "" when the column names none
};

// Every column of the relations that `where` selects (RDB$RELATION_FIELDS as
// RF, RDB$RELATIONS as R), by relation, in position order.
std::map<std::string, std::vector<Column>> columnsByTable(fb::Attachment& db, const std::string& where,
                                                          Spelling spelling);

// A column as a test expects it.
struct ExpectedColumn {
    const char* table;
    const char* column;
    const char* type;  // domain name; for a plain-type column the type itself
    bool notNull;      // NOT NULL declared on the column (not inherited from the domain)
    const char* def;   // the column's own default, nullptr when it has none
};

// Compares one table's columns with the expected ones position by position,
// reporting each difference as a test failure.
void expectColumns(const std::vector<const ExpectedColumn*>& want, const std::vector<Column>& got);

}  // namespace catalog
