/*
 * Seeds a baseline copy with rows that the steps rework, and renders the catalogue and the data as
 * text so that two runs compare as plain strings. fill works at version 0, and fillFromStep6 needs
 * the cost tables that steps 1 to 6 create. catalogue and values print every query through linhas,
 * one line per row.
 */
#include "tests/support/live_rows.h"

#include <sstream>

#include "tests/support/catalog.h"
#include "tests/support/rows.h"
#include "tests/support/steps_check.h"

namespace live {

namespace {

// Each value is followed by '|', so a trailing empty value still shows as a field. Rows keep the
// query's order, which is why callers add ORDER BY clauses.
std::string linhas(fb::Attachment& db, const std::string& sql) {
    std::ostringstream out;
    for (const auto& row : db.query(sql).rows) {
        for (const auto& v : row) out << rows::text(v) << '|';
        out << '\n';
    }
    return out.str();
}

}  // namespace

// The order matters: the item 'PM-1' and the unit 'UN' come before the OP_PREMOLD row that names
// them, and the premold, scraping machine and roletadeira rows come before the OP_RASPA and
// OP_COBERTURA rows that name code 1.
void fill(fb::Attachment& db) {
    passos_check::cadastrosDoPneu(db);
    passos_check::inserePneu(db, 1, 1);
    passos_check::inserePneu(db, 2, 1);
    db.execute("insert into item (coditem, descricao, usuario) values ('PM-1', 'PREMOLDADO', 'TESTE')");
    // insertRow takes SQL literals, hence the quotes inside the strings for text columns.
    rows::insertRow(db, "SIESTUNI", {{"CODIGO_UNI", "'UN'"}, {"SR_RECNO", "1"}});
    rows::insertRow(
        db, "OP_PREMOLD",
        {{"COD_PREMOLD", "1"}, {"COD_PROD", "'PM-1'"}, {"COD_DES", "1"}, {"COD_FOR", "1"}, {"COD_MEDIDA", "'UN'"}});
    rows::insertRow(db, "OP_MAQRASPA", {{"COD_MAQ", "1"}});
    rows::insertRow(db, "OP_RASPA",
                    {{"COD_RASPA", "1"},
                     {"COD_PNEU", "1"},
                     {"REPROCESSO", "1"},
                     {"MAQRASPA", "1"},
                     {"COD_PREMOLD", "1"},
                     {"PERIMETRO", "2500"}});
    rows::insertRow(db, "OP_ROLETADEIRA", {{"COD_ROLET", "1"}});
    rows::insertRow(db, "OP_COBERTURA", {{"COD_COB", "1"}, {"COD_PNEU", "1"}, {"REPROCESSO", "1"}, {"NUMROLETA", "1"}});
}

void fillFromStep6(fb::Attachment& db) {
    // Stores version 6 first, as the steps up to 6 are taken to be done.
    db.execute("update op_param set ver_cv = 6");
    db.execute("insert into op_tab_cus (cod_tab, descricao, usuario) values (1, 'TABELA', 'TESTE')");
    db.execute("insert into op_tab_cus (cod_tab, descricao, usuario) values (2, 'OUTRA', 'TESTE')");
    db.execute(
        "insert into op_cust_prod (cod_lanc, cod_cus, data_ini, data_fim, vr_custo, usuario) "
        "values (null, 1, '2024-01-01', '2024-06-30', 12.5, 'TESTE')");
    db.execute(
        "insert into op_cust_prod (cod_lanc, cod_cus, data_ini, data_fim, vr_custo, usuario) "
        "values (null, 2, '2024-07-01', '2024-12-31', 13.75, 'TESTE')");
    // values an operator set after step 3: a run must not put them back
    db.execute(
        "update op_param set impr_aut_raspa = 'N', perimetro_ini = 1200, perimetro_fim = 3300, "
        "min_cola = 5, max_cola = 9");
}

// Names the server draws (RDB$ field sources, INTEG_ constraints, RDB$ indices) print blank, and
// sources print as hashes, so two databases built apart agree when only those differ.
std::string catalogue(fb::Attachment& db, bool fontesSemCR) {
    const auto fonte = [&](const std::string& coluna) {
        // With fontesSemCR, CR (ASCII 13) is removed before hashing, so a CR LF source and its
        // LF-only twin hash equal.
        return fontesSemCR ? "HASH(REPLACE(" + coluna + ", ASCII_CHAR(13), ''))" : "HASH(" + coluna + ")";
    };
    std::ostringstream out;
    const auto tabelas =
        catalog::columnsByTable(db, "COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0", catalog::Spelling::Definition);
    // The map yields tables by name and each table's columns in position order, so no ORDER BY is
    // needed here.
    for (const auto& [tabela, colunas] : tabelas)
        for (const auto& c : colunas)
            out << tabela << '.' << c.name << ' ' << (c.source.rfind("RDB$", 0) == 0 ? "" : c.source) << ' ' << c.type
                << (c.notNull ? " NOT NULL" : "") << " def=" << c.def.value_or("-") << ' ' << c.collation << '\n';
    out << linhas(db,
                  "SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_TYPE),"
                  " IIF(RC.RDB$CONSTRAINT_NAME STARTING WITH 'INTEG_', '', TRIM(RC.RDB$CONSTRAINT_NAME)),"
                  " IIF(RC.RDB$INDEX_NAME STARTING WITH 'RDB$', '', TRIM(RC.RDB$INDEX_NAME)),"
                  " (SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S"
                  "   WHERE S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME)"
                  " FROM RDB$RELATION_CONSTRAINTS RC ORDER BY 1, 2, 3, 4, 5");
    // Indices with RDB$ names are left out, as the server draws those names; the constraint lines
    // still list their columns.
    out << linhas(db,
                  "SELECT TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME), I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE,"
                  " I.RDB$INDEX_INACTIVE FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"
                  " AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$' ORDER BY 1, 2");
    out << linhas(
        db, "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_INACTIVE, " +
                fonte("RDB$TRIGGER_SOURCE") + " FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    out << linhas(db, "SELECT TRIM(RDB$PROCEDURE_NAME), " + fonte("RDB$PROCEDURE_SOURCE") +
                          " FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    out << linhas(db,
                  "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                  " ORDER BY 1");
    return out.str();
}

std::string values(fb::Attachment& db) {
    // OP_OPERVEROPER is compared by its row count alone, not by its contents.
    return linhas(db, "SELECT * FROM OP_PARAM") +
           linhas(db, "SELECT COD_PNEU, REPROCESSO, NUMPNEU FROM OP_CADPNEU ORDER BY 1") +
           linhas(db, "SELECT COD_RASPA, COD_PNEU, COD_PREMOLD, PERIMETRO FROM OP_RASPA ORDER BY 1") +
           linhas(db, "SELECT COD_COB, COD_PNEU, NUMROLETA FROM OP_COBERTURA ORDER BY 1") +
           linhas(db, "SELECT COD_TAB, DESCRICAO FROM OP_TAB_CUS ORDER BY 1") +
           linhas(db, "SELECT COD_LANC, COD_CUS, DATA_INI, DATA_FIM, VR_CUSTO FROM OP_CUST_PROD ORDER BY 1") +
           linhas(db, "SELECT COUNT(*) FROM OP_OPERVEROPER");
}

}  // namespace live
