// What the tests of the migration steps look at: the outcome of each
// statement of a step (ran, skipped by its guard, or turned into an alert),
// the catalogue it leaves behind, and the rows the checks need.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/firebird.h"
#include "steps/catalogue.h"
#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace passos_check {

// Aviso: ran, and one notice names what it dropped or replaced by design.
enum class R { Roda, Pula, Alerta, Aviso };

inline const char* nome(R r) {
    return r == R::Roda ? "ran" : r == R::Pula ? "skipped" : r == R::Aviso ? "ran with a notice" : "alert";
}

inline std::vector<R> vezes(int n, R r) { return std::vector<R>(n, r); }

// A statement's text as "SQL em execução" shows it: one line per CR / LF / CR LF.
inline std::string linhas(const std::string& t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            out += '\n';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

inline std::vector<steps::Statement> statements(int passo) {
    std::vector<steps::Statement> v;
    for (const auto& it : steps::catalogo().at(passo - 1).items)
        if (auto* s = std::get_if<steps::Statement>(&it)) v.push_back(*s);
    return v;
}

inline size_t alertLines(const testdb::Harness& h) { return h.conv.excecoes ? h.conv.excecoes->size() : 0; }

// Applies step `passo` once (no gate) and checks, statement by statement, that
// exactly the expected ones were echoed, in order, and that the others gave
// the expected number of alert entries of this step.
inline void aplicaEConfere(testdb::Harness& h, int passo, const std::vector<R>& esperado) {
    const auto stmts = statements(passo);
    ASSERT_EQ(stmts.size(), esperado.size()) << "statements of step " << passo;
    const size_t eco0 = h.ui.echoes.size();
    const size_t alerta0 = alertLines(h);

    h.conv.aplicaPassos(passo, passo);

    EXPECT_EQ(h.conv.vgb_Cur_Atu, passo);
    std::vector<std::string> ecos;
    for (size_t i = eco0; i < h.ui.echoes.size(); ++i) ecos.push_back(linhas(h.ui.echoes[i]));
    size_t c = 0;
    int alertas = 0;
    for (size_t k = 0; k < stmts.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(passo) + " statement " + std::to_string(k + 1) + " expected " +
                     nome(esperado[k]));
        const auto& s = stmts[k];
        if (esperado[k] == R::Alerta || esperado[k] == R::Aviso) ++alertas;
        if (esperado[k] != R::Roda && esperado[k] != R::Aviso) {
            // Nothing of it may have been echoed here.
            if (c < ecos.size()) {
                EXPECT_NE(ecos[c], linhas(s.sql));
            }
            continue;
        }
        if (!s.remove.empty()) {  // a key swap: the old key's drop comes first
            ASSERT_LT(c, ecos.size()) << "not echoed: " << s.remove;
            EXPECT_EQ(ecos[c], linhas(s.remove));
            ++c;
        }
        ASSERT_LT(c, ecos.size()) << "not echoed: " << s.sql;
        if (ecos[c] == linhas(s.sql)) {
            ++c;
            continue;
        }
        // A system-table write that the server refused: its DDL ran instead.
        ASSERT_FALSE(steps::comandosSe(s, steps::Recusa::EscritaSistema).empty())
            << "echo: " << ecos[c] << "\nexpected: " << s.sql;
        std::string junto;
        for (const auto& d : steps::comandosSe(s, steps::Recusa::EscritaSistema))
            junto += (junto.empty() ? "" : "\n") + linhas(d);
        if (ecos[c] == junto) {
            ++c;
            continue;
        }
        for (const auto& d : steps::comandosSe(s, steps::Recusa::EscritaSistema)) {
            ASSERT_LT(c, ecos.size());
            EXPECT_EQ(ecos[c], linhas(d));
            ++c;
        }
    }
    EXPECT_EQ(c, ecos.size()) << "more statements echoed than expected";

    ASSERT_EQ(alertLines(h) - alerta0, size_t(3 * alertas)) << "alert entries of step " << passo;
    for (size_t i = alerta0; i < alertLines(h); i += 3) {
        EXPECT_EQ((*h.conv.excecoes)[i], "Ver. Atualizada: " + std::to_string(passo));
        EXPECT_FALSE((*h.conv.excecoes)[i + 1].empty());
        EXPECT_EQ((*h.conv.excecoes)[i + 2], std::string(129, '-'));
    }
}

// All alert entries as readable text (for failure messages).
inline std::string alertas(const testdb::Harness& h) {
    std::string t;
    if (h.conv.excecoes)
        for (const auto& l : *h.conv.excecoes) t += l + "\n";
    return t;
}

// --- catalogue probes -------------------------------------------------------

inline std::string txt(const std::optional<std::string>& v) { return v ? *v : "<null>"; }

// Without the blanks that pad a CHAR value.
inline std::string apara(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline std::string aparado(const std::optional<std::string>& v) { return v ? apara(*v) : "<null>"; }

inline bool contem(const std::string& s, const std::string& parte) { return s.find(parte) != std::string::npos; }

inline std::string valor(fb::Attachment& db, const std::string& sql) {
    const auto r = db.query(sql);
    if (r.rows.empty()) return "<no row>";
    return txt(r.rows[0][0]);
}

// First column of the first row, blanks trimmed; "<null>" without a row.
inline std::string texto(fb::Attachment& db, const std::string& sql) {
    const fb::Result r = db.query(sql);
    if (r.rows.empty() || !r.rows[0].at(0)) return "<null>";
    return apara(*r.rows[0][0]);
}

// First column of the first row, blanks trimmed; "<none>" without a row.
inline std::string valorAparado(fb::Attachment& db, const std::string& sql) {
    const fb::Result r = db.query(sql);
    if (r.rows.empty()) return "<none>";
    return aparado(r.rows[0][0]);
}

// Every row, each as its columns joined by '|'.
inline std::vector<std::string> linhasDe(fb::Attachment& db, const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : db.query(sql).rows) {
        std::string l;
        for (size_t i = 0; i < row.size(); ++i) l += (i ? "|" : "") + txt(row[i]);
        out.push_back(l);
    }
    return out;
}

inline std::string q(const std::string& nome) { return "'" + nome + "'"; }

// "DOMAIN,NOTNULL" of a column, or "<no row>" when the column does not exist.
inline std::string coluna(fb::Attachment& db, const std::string& tab, const std::string& col) {
    return valor(db,
                 "select trim(rf.rdb$field_source) || ',' || trim(iif(coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) "
                 "= 1, 'NOT NULL', 'NULL')) from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = "
                 "rf.rdb$field_source where rf.rdb$relation_name = " +
                     q(tab) + " and rf.rdb$field_name = " + q(col));
}

// Type of a column as a definition writes it ("NUMERIC(18,0)", "CHAR(1)", "BIGINT", ...).
inline std::string tipo(fb::Attachment& db, const std::string& tab, const std::string& col) {
    return valor(db,
                 "select case f.rdb$field_type "
                 " when 7 then iif(f.rdb$field_sub_type = 0, 'SMALLINT', 'NUMERIC(' || f.rdb$field_precision || ',' || "
                 "(-f.rdb$field_scale) || ')')"
                 " when 8 then iif(f.rdb$field_sub_type = 0, 'INTEGER', 'NUMERIC(' || f.rdb$field_precision || ',' || "
                 "(-f.rdb$field_scale) || ')')"
                 " when 16 then iif(f.rdb$field_sub_type = 0, 'BIGINT', 'NUMERIC(' || f.rdb$field_precision || ',' || "
                 "(-f.rdb$field_scale) || ')')"
                 " when 14 then 'CHAR(' || f.rdb$character_length || ')'"
                 " when 37 then 'VARCHAR(' || f.rdb$character_length || ')'"
                 " when 12 then 'DATE' when 13 then 'TIME' else 'type ' || f.rdb$field_type end "
                 "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                 "where rf.rdb$relation_name = " +
                     q(tab) + " and rf.rdb$field_name = " + q(col));
}

// Columns of a table or view in order, "NAME" each.
inline std::vector<std::string> colunas(fb::Attachment& db, const std::string& tab) {
    return linhasDe(db, "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = " + q(tab) +
                            " order by rdb$field_position");
}

// "TYPE TABLE(COLUMNS) [-> TABLE(COLUMNS) rules] index NAME" of a constraint, "<no row>" when absent.
inline std::string restricao(fb::Attachment& db, const std::string& nomeR) {
    return valor(
        db,
        "select trim(rc.rdb$constraint_type) || ' ' || trim(rc.rdb$relation_name) || '(' || "
        " (select cast(list(trim(s.rdb$field_name), ',') as varchar(500)) from (select s.rdb$field_name from "
        "rdb$index_segments s "
        "   where s.rdb$index_name = rc.rdb$index_name order by s.rdb$field_position) s) || ')' || "
        " coalesce((select ' -> ' || trim(u.rdb$relation_name) || '(' || "
        "   (select cast(list(trim(s.rdb$field_name), ',') as varchar(500)) from (select s.rdb$field_name from "
        "rdb$index_segments s "
        "     where s.rdb$index_name = u.rdb$index_name order by s.rdb$field_position) s) || ')' || "
        "   iif(trim(r.rdb$delete_rule) = 'RESTRICT', '', ' on delete ' || trim(r.rdb$delete_rule)) "
        "   from rdb$ref_constraints r join rdb$relation_constraints u on u.rdb$constraint_name = r.rdb$const_name_uq "
        "   where r.rdb$constraint_name = rc.rdb$constraint_name), '') || "
        " ' index ' || trim(rc.rdb$index_name) "
        "from rdb$relation_constraints rc where rc.rdb$constraint_name = " +
            q(nomeR));
}

inline bool gerador(fb::Attachment& db, const std::string& g) {
    return valor(db, "select count(*) from rdb$generators where rdb$generator_name = " + q(g)) == "1";
}

// "TABLE type active|inactive position" of a trigger, "<no row>" when absent.
inline std::string gatilho(fb::Attachment& db, const std::string& t) {
    return valor(
        db,
        "select trim(rdb$relation_name) || ' ' || rdb$trigger_type || ' ' || "
        "trim(iif(coalesce(rdb$trigger_inactive, 0) = 1, 'inactive', 'active')) || ' ' || rdb$trigger_sequence "
        "from rdb$triggers where rdb$trigger_name = " +
            q(t));
}

// Drops the foreign keys of the given tables, so that test rows need no
// parent rows that have nothing to do with what a test looks at.
inline void semChavesEstrangeiras(fb::Attachment& db, const std::vector<std::string>& tabelas) {
    std::string in;
    for (const auto& t : tabelas) in += (in.empty() ? "" : ",") + q(t);
    const auto fks = db.query(
        "select trim(rdb$relation_name), trim(rdb$constraint_name) from rdb$relation_constraints "
        "where rdb$constraint_type = 'FOREIGN KEY' and rdb$relation_name in (" +
        in + ")");
    for (const auto& r : fks.rows) db.execute("alter table " + *r[0] + " drop constraint " + *r[1]);
}

inline void defineVersao(fb::Attachment& db, int v) { db.execute("update op_param set ver_cv = " + std::to_string(v)); }

// The security database of a harness, through its own attachment.
inline fb::Attachment bancoSenhas(const testdb::Harness& h) {
    return fb::Attachment::open(testdb::serverParams(h.dir + "QXPLENUC.FDB"));
}

// The catalogue rows a tyre refers to.
inline void cadastrosDoPneu(fb::Attachment& db) {
    db.execute("insert into op_tpborra (cod_borra, desc_borra) values (1, 'BORRACHA')");
    db.execute("insert into op_desenho (cod_desenho, cod_tpborra, desc_desenho) values (1, 1, 'DESENHO')");
    db.execute("insert into op_fornecedmp (cod_fornecedmp, descricao) values (1, 'FORNECEDOR')");
    db.execute("insert into op_fabricante (cod_fabric, nome_fabric) values (1, 'FABRICANTE')");
    db.execute("insert into op_tppneu (cod_tp, desc_tp) values (1, 'TIPO')");
    db.execute("insert into op_medida (cod_medida, desc_medida, pesosaida, cod_tppneu) values (1, 'MEDIDA', 1, 1)");
    db.execute("insert into op_modelo (cod_modelo, cod_fabricante, desc_modelo) values (1, 1, 'MODELO')");
}

// A tyre of reprocess 1 on the rows of cadastrosDoPneu(), its number as its text.
inline void inserePneu(fb::Attachment& db, int cod, int entrada) {
    db.execute(
        "insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, "
        "cod_medida, cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso) values (" +
        std::to_string(cod) + ", " + std::to_string(entrada) + ", 1, '" + std::to_string(cod) +
        "', 1, 1, 1, 1, 1, 1, 1, 1)");
}

// A tyre with made-up codes for everything the view and the triggers do not read.
inline void insereCarcaca(fb::Attachment& db, int codPneu, int reprocesso, int medida) {
    db.execute(
        "insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, "
        "cod_medida, cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso) values (" +
        std::to_string(codPneu) + ", 1, 1, 'P" + std::to_string(codPneu) + "', 1, 1, " + std::to_string(medida) +
        ", 1, 1, 1, 1, " + std::to_string(reprocesso) + ")");
}

}  // namespace passos_check
