// Rows for tests that work on a copy of the baseline database of their own:
// the copy named after the running test, and inserts into tables that are
// described by family only, whose required columns are filled for them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/firebird.h"

namespace rows {

using Value = std::optional<std::string>;
using Cols = std::vector<std::pair<std::string, std::string>>;  // column, SQL literal

// A fresh baseline copy named `prefix` + suite + "_" + test, attached.
fb::Attachment freshCopyForTest(const std::string& prefix);

// A value as text, "<null>" for NULL.
std::string text(const Value& v);

// A literal for every NOT NULL column of `table` without a default (but
// SR_RECNO, which the triggers draw): the first value the column's check
// admits, else a plain value of its type.
std::map<std::string, std::string> requiredFillers(fb::Attachment& db, const std::string& table);

// An insert of the `given` columns, the required ones filled.
std::string insertSql(fb::Attachment& db, const std::string& table, const Cols& given);
void insertRow(fb::Attachment& db, const std::string& table, const Cols& given);

}  // namespace rows
