// A production database at version 0 with rows in the tables that the steps
// rework: tyres, a scraping record, a coverage, cost periods, and OP_PARAM
// values an operator tuned. Also what two runs must agree on afterwards.
#pragma once

#include <string>

#include "db/firebird.h"

namespace live {

// Fills a baseline copy (version 0) attached as `db`.
void fill(fb::Attachment& db);
// Then, once steps 1 to 6 have made the cost tables: cost periods, tuned
// OP_PARAM values, and version 6 stored.
void fillFromStep6(fb::Attachment& db);

// The user catalogue (columns, keys, indices, triggers, procedures,
// generators) as lines of text, without names the server draws itself.
// `fontesSemCR`: the sources of triggers and procedures compared without their
// carriage returns (isql-fb sends a script's lines with LF alone, the tool
// with CR LF).
std::string catalogue(fb::Attachment& db, bool fontesSemCR = false);

// OP_PARAM and the rows of fill(), as text.
std::string values(fb::Attachment& db);

}  // namespace live
