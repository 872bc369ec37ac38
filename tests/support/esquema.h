// The parts of a database's catalogue that the steps shape, as sorted lines
// to compare two databases: constraints with their columns and rules, column
// types and nullability, indices, triggers and generators.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "db/firebird.h"

namespace esquema {

inline std::string t(const std::optional<std::string>& v) {
    std::string s = v.value_or("<null>");
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// `onde`: a condition on a relation name column `R` ("" for every user table).
inline std::vector<std::string> linhas(fb::Attachment& db, const std::string& tabelas = "") {
    const std::string filtro = tabelas.empty() ? "" : " AND TRIM(R) IN (" + tabelas + ")";
    const char* consultas[] = {
        // constraints (the NOT NULL ones show in the columns)
        "SELECT * FROM (SELECT RC.RDB$RELATION_NAME R, 'C ' || TRIM(RC.RDB$CONSTRAINT_NAME) || ' ' || "
        "TRIM(RC.RDB$CONSTRAINT_TYPE) || ' ' || TRIM(RC.RDB$RELATION_NAME) || ' idx ' || "
        "COALESCE(TRIM(RC.RDB$INDEX_NAME), '') || ' ' || COALESCE(TRIM(RF.RDB$DELETE_RULE), '') || ' ' || "
        "COALESCE(TRIM(RF.RDB$UPDATE_RULE), '') L FROM RDB$RELATION_CONSTRAINTS RC LEFT JOIN RDB$REF_CONSTRAINTS RF "
        "ON RF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME WHERE RC.RDB$CONSTRAINT_TYPE <> 'NOT NULL') X WHERE 1=1",
        // indices with their columns
        "SELECT * FROM (SELECT I.RDB$RELATION_NAME R, 'I ' || TRIM(I.RDB$INDEX_NAME) || ' ' || "
        "COALESCE(I.RDB$UNIQUE_FLAG, 0) || ' ' || COALESCE(I.RDB$INDEX_INACTIVE, 0) || ' ' || TRIM(S.RDB$FIELD_NAME) "
        "|| ' ' || S.RDB$FIELD_POSITION L FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = "
        "I.RDB$INDEX_NAME WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0) X WHERE 1=1",
        // columns: domain (or type), nullability, position
        "SELECT * FROM (SELECT RF.RDB$RELATION_NAME R, 'F ' || TRIM(RF.RDB$RELATION_NAME) || '.' || "
        "TRIM(RF.RDB$FIELD_NAME) || ' ' || IIF(RF.RDB$FIELD_SOURCE STARTING 'RDB$', F.RDB$FIELD_TYPE || '/' || "
        "COALESCE(F.RDB$FIELD_LENGTH, 0) || '/' || COALESCE(F.RDB$FIELD_SCALE, 0), TRIM(RF.RDB$FIELD_SOURCE)) || ' ' "
        "|| COALESCE(RF.RDB$NULL_FLAG, 0) || ' ' || RF.RDB$FIELD_POSITION L FROM RDB$RELATION_FIELDS RF JOIN "
        "RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0) X WHERE "
        "1=1",
        // triggers
        "SELECT * FROM (SELECT RDB$RELATION_NAME R, 'T ' || TRIM(RDB$TRIGGER_NAME) || ' ' || RDB$TRIGGER_TYPE || ' "
        "' || RDB$TRIGGER_SEQUENCE || ' ' || COALESCE(RDB$TRIGGER_INACTIVE, 0) || ' ' || "
        "OCTET_LENGTH(RDB$TRIGGER_SOURCE) L FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) X WHERE 1=1",
    };
    std::vector<std::string> out;
    for (const char* q : consultas)
        for (const auto& r : db.query(std::string(q) + filtro).rows) out.push_back(t(r[1]));
    if (tabelas.empty())
        for (const auto& r : db.query("SELECT 'G ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE "
                                      "COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
                                 .rows)
            out.push_back(t(r[0]));
    std::sort(out.begin(), out.end());
    return out;
}

// Lines of `a` missing from `b` ("-") and of `b` missing from `a` ("+"), for a failure message.
inline std::string diferenca(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> so_a, so_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(so_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(so_b));
    std::string s;
    for (const auto& l : so_a) s += "- " + l + "\n";
    for (const auto& l : so_b) s += "+ " + l + "\n";
    return s;
}

}  // namespace esquema
