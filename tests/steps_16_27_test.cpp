// Steps 16 to 27 on a database created by the program: what each statement
// did (ran, skipped by its guard, alert) the first time and when the step is
// applied again, what the catalogue holds afterwards, and the driver's own
// actions around the statements (flow question, shutdown marker, notice).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "db/firebird.h"
#include "engine/condutor/conversao.h"
#include "steps/catalogue.h"
#include "tests/support/harness.h"
#include "tests/support/steps_check.h"

namespace fs = std::filesystem;

namespace {

// Applies upgrade steps 16 to 27 through the conversion driver on a test database and checks each
// step twice: Fresh, right after the earlier steps, and Again, on the state Fresh left. The
// expected echoes come from each statement's expected outcome (ran, skipped, alert). Small readers
// turn system-table rows into one-line strings so that each step's Fato list can compare catalogue
// and data before and after. A Marca taken before each application marks where its own echoes,
// alerts, statuses and notices begin. Other tests check the statement tables' guard fields, and
// use a MarkerUi to follow the shutdown marker file around step 25 and in a full run from version
// 24.
const std::string kAviso = "Favor cadastrar a quantidade máxima de pneus para cada autoclave!";
// File name of the shutdown marker, joined directly to the harness directory; no step may leave it
// behind.
const std::string kMarcador = "DESLIGA_TORV.QX";

using passos_check::alertLines;
using passos_check::apara;
using passos_check::aparado;
using passos_check::contem;
using passos_check::q;  // names go into the probes below as literals; all are plain upper-case words
using passos_check::statements;
using passos_check::valorAparado;

// Joins the trimmed first column of every row with bare commas, keeping the query's own order. For
// example, rows "A " and "B" give "A,B", and no rows give "".
std::string lista(fb::Attachment& db, const std::string& sql) {
    std::string s;
    for (const auto& row : db.query(sql).rows) s += (s.empty() ? "" : ",") + aparado(row[0]);
    return s;
}

std::string dominioDe(fb::Attachment& db, const std::string& tab, const std::string& col) {
    return valorAparado(db, "select rdb$field_source from rdb$relation_fields where rdb$relation_name = " + q(tab) +
                                " and rdb$field_name = " + q(col));
}

// "null" or "not null", the column's own flag and its domain's together.
std::string nulidade(fb::Attachment& db, const std::string& tab, const std::string& col) {
    // Either flag at 1 makes the column "not null"; coalesce turns an absent flag into 0. So a
    // nullable column in a NOT NULL domain still reads "not null".
    return valorAparado(
        db,
        "select iif(coalesce(rf.rdb$null_flag, 0) = 1 or coalesce(f.rdb$null_flag, 0) = 1, 'not null', "
        "'null') from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = " +
            q(tab) + " and rf.rdb$field_name = " + q(col));
}

// A domain's data type as a definition would write it, with its check and default.
std::string tipoDominio(fb::Attachment& db, const std::string& dom) {
    // Reads type, sub-type, precision, scale, length and char set, with coalesce giving 0 or -1
    // where the catalogue has null, plus the check and default sources.
    const fb::Result r = db.query(
        "select rdb$field_type, coalesce(rdb$field_sub_type, 0), coalesce(rdb$field_precision, 0), "
        "coalesce(rdb$field_scale, 0), coalesce(rdb$character_length, 0), coalesce(rdb$character_set_id, -1), "
        "rdb$validation_source, rdb$default_source from rdb$fields where rdb$field_name = " +
        q(dom));
    if (r.rows.empty()) return "<none>";
    const auto& w = r.rows[0];
    // The field type is not coalesced, and stoi would throw on a null there; the other three are
    // coalesced to numbers.
    const int tipo = std::stoi(*w[0]), sub = std::stoi(*w[1]), prec = std::stoi(*w[2]), esc = std::stoi(*w[3]);
    std::string s;
    // Types 7, 8 and 16 with a non-zero sub-type are exact numerics: sub-type 1 is written
    // NUMERIC, any other DECIMAL. The scale is stored negative, so precision 10 and scale -5 give
    // "NUMERIC(10,5)", as PESOMETRO2 expects.
    if ((tipo == 7 || tipo == 8 || tipo == 16) && sub != 0)
        s = std::string(sub == 1 ? "NUMERIC(" : "DECIMAL(") + std::to_string(prec) + "," + std::to_string(-esc) + ")";
    else if (tipo == 8) s = "INTEGER";
    else if (tipo == 14) s = "CHAR(" + *w[4] + ")" + (*w[5] == "21" ? " ISO8859_1" : " charset " + *w[5]);
    else s = "type " + *w[0];
    // The check source is appended trimmed, e.g. "CHECK (value IN ('S','N','T'))", and then the
    // default in the same way.
    if (w[6]) s += " " + apara(*w[6]);
    if (w[7]) s += " " + apara(*w[7]);
    return s;
}

// A constraint in one line: kind, table(columns), target, index and rules.
std::string restricao(fb::Attachment& db, const std::string& nome) {
    // Left joins keep primary keys, which have no referential row, so their target and rules stay
    // null.
    const fb::Result r = db.query(
        "select rc.rdb$constraint_type, rc.rdb$relation_name, rc.rdb$index_name, uq.rdb$relation_name, "
        "ref.rdb$update_rule, ref.rdb$delete_rule from rdb$relation_constraints rc "
        "left join rdb$ref_constraints ref on ref.rdb$constraint_name = rc.rdb$constraint_name "
        "left join rdb$relation_constraints uq on uq.rdb$constraint_name = ref.rdb$const_name_uq "
        "where rc.rdb$constraint_name = " +
        q(nome));
    if (r.rows.empty()) return "<none>";
    const auto& w = r.rows[0];
    // The constraint's index names both the segment list and the " index" part of the string.
    const std::string indice = aparado(w[2]);
    // Columns come in segment order, e.g. "PRIMARY KEY OP_RASPA(COD_RASPA".
    std::string s = aparado(w[0]) + " " + aparado(w[1]) + "(" +
                    lista(db, "select rdb$field_name from rdb$index_segments where rdb$index_name = " + q(indice) +
                                  " order by rdb$field_position") +
                    ")";
    // Only a foreign key has a referenced unique constraint, so only it gets " -> table".
    if (w[3]) s += " -> " + aparado(w[3]);
    s += " index " + indice;
    // Update and delete rules are written together when the referential row exists, giving e.g.
    // "update CASCADE delete CASCADE".
    if (w[4]) s += " update " + aparado(w[4]) + " delete " + aparado(w[5]);
    return s;
}

// A trigger in one line: table, type, position, state.
std::string gatilho(fb::Attachment& db, const std::string& nome) {
    // The string is built in SQL: trimmed table, trigger type, sequence as position, and active or
    // inactive from the inactive flag.
    return valorAparado(db,
                        "select trim(rdb$relation_name) || ' type ' || rdb$trigger_type || ' position ' || "
                        "rdb$trigger_sequence || iif(rdb$trigger_inactive = 1, ' inactive', ' active') "
                        "from rdb$triggers where rdb$trigger_name = " +
                            q(nome));
}

// The whole trigger source, trimmed; callers look for a fragment in it with contem instead of
// comparing it whole.
std::string fonteGatilho(fb::Attachment& db, const std::string& nome) {
    return valorAparado(db, "select rdb$trigger_source from rdb$triggers where rdb$trigger_name = " + q(nome));
}

// A statement as echoed: its lines (split at CR, LF or CR LF), each followed by CR LF.
std::string eco(const std::string& sql) {
    // Walks the text once, collecting the current line and closing it at each break.
    std::string out, linha;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\r' || c == '\n') {
            out += linha + "\r\n";
            linha.clear();
            // A CR directly followed by LF counts as one break, so Windows line ends give no empty
            // line. A lone CR or LF each makes a break: "a\n\nb" gives "a\r\n\r\nb\r\n".
            if (c == '\r' && i + 1 < sql.size() && sql[i + 1] == '\n') ++i;
        } else {
            linha += c;
        }
    }
    // A last line without a terminator still gets CR LF; text ending in a break adds no extra
    // empty line.
    if (!linha.empty()) out += linha + "\r\n";
    return out;
}

// Firebird 3 and later keep the system tables read-only: the direct writes
// of steps 16, 19 and 25 are then replaced by their DDL.
bool sistemaSomenteLeitura(fb::Attachment& db) {
    // Takes the major number before the first dot of ENGINE_VERSION: "3.0.10" gives 3 and true,
    // "2.5.9" gives 2 and false. Without a dot, npos makes substr keep the whole string.
    const std::string v = valorAparado(db, "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
    return std::stoi(v.substr(0, v.find('.'))) >= 3;
}

// Lists the echoes one statement should produce when it runs on this engine.
std::vector<std::string> ecosEsperados(const steps::Statement& s, bool somenteLeitura) {
    // On read-only system tables, a statement with a replacement echoes each replacement DDL in
    // order instead of its own SQL.
    if (somenteLeitura && !steps::comandosSe(s, steps::Recusa::EscritaSistema).empty()) {
        std::vector<std::string> v;
        for (const auto& ddl : steps::comandosSe(s, steps::Recusa::EscritaSistema)) v.push_back(eco(ddl));
        return v;
    }
    // A statement with a remove part echoes that part first and then its own SQL.
    if (!s.remove.empty()) return {eco(s.remove), eco(s.sql)};  // a key swap, the old key there
    return {eco(s.sql)};
}

// Roda adds the statement's echoes to the expected list, Pula adds nothing, and Alerta adds no
// echo but expects three alert lines.
enum Resultado { Roda, Pula, Alerta };

// Something the catalogue or the data says, read the same way before and after.
struct Fato {
    std::string oQue;
    // Opens nothing itself; it reads through the attachment it is given, so the same reader serves
    // before and after.
    std::function<std::string(fb::Attachment&)> le;
    std::string antes;   // before the first application; "" = not checked
    std::string depois;  // after each application
};

// resultados has one pair per statement of step n, in statement order, and must match the step
// table's count. alertasAgain needs one entry per Again alert.
struct CasoPasso {
    int n;
    std::vector<std::pair<Resultado, Resultado>> resultados;  // Fresh, Again per statement
    std::vector<std::vector<std::string>> alertasAgain;       // pieces of each Again alert's message, in order
    std::vector<Fato> fatos;
};

// Labels the fact "TAB.COL domain". The lambda captures by value so the Fato keeps its own copies
// of the names.
Fato dominioColuna(const std::string& tab, const std::string& col, const std::string& antes,
                   const std::string& depois) {
    return {tab + "." + col + " domain", [=](fb::Attachment& db) { return dominioDe(db, tab, col); }, antes, depois};
}

// The constraint name is both the label and the lookup key.
Fato chave(const std::string& nome, const std::string& antes, const std::string& depois) {
    return {nome, [=](fb::Attachment& db) { return restricao(db, nome); }, antes, depois};
}

// For a single value read with one query, e.g. a count or a column of OP_PARAM.
Fato consulta(const std::string& oQue, const std::string& sql, const std::string& antes, const std::string& depois) {
    return {oQue, [=](fb::Attachment& db) { return valorAparado(db, sql); }, antes, depois};
}

std::vector<CasoPasso> casos() {
    // Shorthand for one statement: Fresh outcome first, Again second.
    const auto R = [](Resultado f, Resultado a) { return std::make_pair(f, a); };
    // Listed in step order, and the test applies them in this order on one database. Each "antes"
    // is therefore the state left by the previous case's Again run; step 24 checks the keys that
    // step 18 created, with new delete rules.
    return {
        {16,
         {R(Roda, Pula), R(Roda, Roda)},
         {},
         {{"domain SIM_NAO_TUDO", [](fb::Attachment& db) { return tipoDominio(db, "SIM_NAO_TUDO"); }, "<none>",
           "CHAR(1) ISO8859_1 CHECK (value IN ('S','N','T'))"},
          dominioColuna("OP_CADPNEU", "FLUXO_LIBERADO", "SIM_NAO_NPADRAO", "SIM_NAO_TUDO"),
          {"OP_CADPNEU.FLUXO_LIBERADO nullability",
           [](fb::Attachment& db) { return nulidade(db, "OP_CADPNEU", "FLUXO_LIBERADO"); }, "null", "null"}}},
        {17,
         {R(Roda, Pula), R(Roda, Pula), R(Roda, Roda)},
         {},
         {{"OP_PARAM lot columns",
           [](fb::Attachment& db) {
               // Each lot column appears as "name:domain", sorted by name. The expected values
               // show TAM_LOTE before the step, and MAX_LOTE and MIN_LOTE without it afterwards.
               return lista(
                   db,
                   "select trim(rdb$field_name) || ':' || trim(rdb$field_source) from rdb$relation_fields where "
                   "rdb$relation_name = 'OP_PARAM' and rdb$field_name in ('TAM_LOTE', 'MIN_LOTE', "
                   "'MAX_LOTE') order by rdb$field_name");
           },
           "TAM_LOTE:INTEIRO", "MAX_LOTE:INTEIRO,MIN_LOTE:INTEIRO"},
          consulta("lot limits", "select min_lote || '/' || max_lote from op_param", "", "13/13")}},
        {18,
         {R(Roda, Pula), R(Roda, Pula), R(Roda, Pula), R(Roda, Pula), R(Roda, Pula), R(Roda, Pula)},
         {},
         {{"OP_OPERVEROPER columns",
           [](fb::Attachment& db) {
               // Each column appears as "name type/precision/scale/null flag" in position order,
               // so a change in column order or nullability shows up.
               return lista(db,
                            "select trim(rf.rdb$field_name) || ' ' || f.rdb$field_type || '/' || "
                            "coalesce(f.rdb$field_precision, 0) || '/' || f.rdb$field_scale || '/' || "
                            "coalesce(rf.rdb$null_flag, 0) from rdb$relation_fields rf join rdb$fields f on "
                            "f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = 'OP_OPERVEROPER' "
                            "order by rf.rdb$field_position");
           },
           "", "CODFLUXO 8/0/0/1,CODOPERR 7/3/0/1,CODOPERVERIF 7/3/0/1"},
          chave("PK_OP_OPERVEROPER", "<none>",
                "PRIMARY KEY OP_OPERVEROPER(CODFLUXO,CODOPERR,CODOPERVERIF) index PK_OP_OPERVEROPER"),
          chave("FK_OP_OPERVEROPER_1", "<none>",
                "FOREIGN KEY OP_OPERVEROPER(CODFLUXO) -> OP_FLUXO index FK_OP_OPERVEROPER_OP_FLUX update "
                "RESTRICT delete RESTRICT"),
          chave("FK_OP_OPERVEROPER_2", "<none>",
                "FOREIGN KEY OP_OPERVEROPER(CODOPERR) -> OP_CADOPERACAO index FK_OP_OPERVEROPER_CADOPERACAO1 "
                "update RESTRICT delete RESTRICT"),
          chave("FK_OP_OPERVEROPER_3", "<none>",
                "FOREIGN KEY OP_OPERVEROPER(CODOPERVERIF) -> OP_CADOPERACAO index FK_OP_OPERVEROPER_CADOPERACAO2 "
                "update RESTRICT delete RESTRICT"),
          // declined flow question: the table stays empty
          consulta("flow rows", "select count(*) from op_operveroper", "", "0"),
          dominioColuna("SICADTP", "OBS_TABELA", "<none>", "OBSERVACAO")}},
        {19,
         // no coverages: the column is added NOT NULL at once, filling and requiring it are not needed
         {R(Roda, Pula), R(Roda, Pula), R(Pula, Pula), R(Pula, Pula), R(Roda, Pula), R(Roda, Roda)},
         {},
         {chave("PK_OP_RASPA", "PRIMARY KEY OP_RASPA(COD_RASPA,COD_PNEU,REPROCESSO) index PK_OP_RASPA",
                "PRIMARY KEY OP_RASPA(COD_RASPA) index PK_OP_RASPA"),
          dominioColuna("OP_COBERTURA", "COD_RASPA", "<none>", "COD_RASPA"),
          {"OP_COBERTURA.COD_RASPA nullability",
           [](fb::Attachment& db) { return nulidade(db, "OP_COBERTURA", "COD_RASPA"); }, "<none>", "not null"},
          chave("FK_OP_COBERTURA_OP_RASPA", "<none>",
                "FOREIGN KEY OP_COBERTURA(COD_RASPA) -> OP_RASPA index FK_OP_COBERTURA_OP_RASPA1 update RESTRICT "
                "delete RESTRICT"),
          {"OP_RASPA.COD_PREMOLD nullability",
           [](fb::Attachment& db) { return nulidade(db, "OP_RASPA", "COD_PREMOLD"); }, "not null", "null"},
          dominioColuna("OP_RASPA", "COD_PREMOLD", "COD_PREMOLD", "COD_PREMOLD")}},
        {20,
         {R(Roda, Pula)},
         {},
         {consulta("OP_CADPNEU.REP_TOT_ATU",
                   "select trim(rdb$field_source) || ' ' || rdb$default_source from rdb$relation_fields where "
                   "rdb$relation_name = 'OP_CADPNEU' and rdb$field_name = 'REP_TOT_ATU'",
                   "<none>", "INTEIRO DEFAULT 0")}},
        {21,
         {R(Roda, Pula), R(Roda, Pula)},
         {},
         {chave("FK_OP_ACESXMED_OP_ACESSORIOS",
                "FOREIGN KEY OP_ACESXMED(COD_ACES) -> OP_ACESSORIOS index FK_OP_ACESXMED_1 update RESTRICT delete "
                "RESTRICT",
                "FOREIGN KEY OP_ACESXMED(COD_ACES) -> OP_ACESSORIOS index FK_OP_ACESXMED_1 update CASCADE delete "
                "CASCADE"),
          chave("FK_OP_ACESXMED_OP_MEDIDA",
                "FOREIGN KEY OP_ACESXMED(COD_MED) -> OP_MEDIDA index FK_OP_ACESXMED_2 update RESTRICT delete "
                "RESTRICT",
                "FOREIGN KEY OP_ACESXMED(COD_MED) -> OP_MEDIDA index FK_OP_ACESXMED_2 update CASCADE delete "
                "CASCADE")}},
        {22,
         {R(Roda, Roda)},
         {},
         {{"trigger SICADTP_SR", [](fb::Attachment& db) { return gatilho(db, "SICADTP_SR"); },
           "SICADTP type 1 position 0 active", "SICADTP type 1 position 0 inactive"},
          {"SICADTP_SR reads the generator without advancing it",
           [](fb::Attachment& db) {
               // Gives "increment 0" when the source calls gen_id with 0, and otherwise the whole
               // source, so a failure shows what the trigger holds.
               const std::string f = fonteGatilho(db, "SICADTP_SR");
               return std::string(contem(f, "gen_id(sicadtp, 0)") ? "increment 0" : f);
           },
           "", "increment 0"}}},
        {23,
         {R(Roda, Pula), R(Roda, Roda)},
         {},
         {dominioColuna("OP_PARAM", "FLUXO_MULTIPLO", "<none>", "SIM_NAO_NPADRAO"),
          consulta("FLUXO_MULTIPLO", "select fluxo_multiplo from op_param", "", "N")}},
        {24,
         {R(Roda, Pula), R(Roda, Pula), R(Roda, Pula)},
         {},
         {chave("FK_OP_OPERVEROPER_1", "",
                "FOREIGN KEY OP_OPERVEROPER(CODFLUXO) -> OP_FLUXO index FK_OP_OPERVEROPER_OP_FLUX update "
                "RESTRICT delete CASCADE"),
          chave("FK_OP_OPERVEROPER_2", "",
                "FOREIGN KEY OP_OPERVEROPER(CODOPERR) -> OP_CADOPERACAO index FK_OP_OPERVEROPER_CADOPERACAO1 "
                "update RESTRICT delete CASCADE"),
          chave("FK_OP_OPERVEROPER_3", "",
                "FOREIGN KEY OP_OPERVEROPER(CODOPERVERIF) -> OP_CADOPERACAO index FK_OP_OPERVEROPER_CADOPERACAO2 "
                "update RESTRICT delete CASCADE")}},
        {25,
         {R(Roda, Pula), R(Roda, Roda), R(Roda, Roda), R(Roda, Roda), R(Roda, Roda), R(Roda, Roda), R(Roda, Roda)},
         {},
         {{"domain PESOMETRO2", [](fb::Attachment& db) { return tipoDominio(db, "PESOMETRO2"); }, "<none>",
           "NUMERIC(10,5)"},
          dominioColuna("OP_ACESSORIOS", "PESOMETRO", "PESOMETRO", "PESOMETRO2"),
          // the temporary column is gone again
          dominioColuna("OP_ACESSORIOS", "PESOMETRO2", "<none>", "<none>")}},
        {26,
         {R(Roda, Pula), R(Roda, Roda)},
         {},
         {dominioColuna("OP_CADPNEU", "SER_NO_NF", "<none>", "CHAR3"),
          {"trigger OP_APLIC_LIG_AI0", [](fb::Attachment& db) { return gatilho(db, "OP_APLIC_LIG_AI0"); },
           "OP_APLIC_LIG type 2 position 0 active", "OP_APLIC_LIG type 2 position 0 active"},
          {"bonding quantity per metre against a perimeter in mm",
           [](fb::Attachment& db) {
               // Only whether the source contains "/ 1000" is checked, not the rest of the
               // expression.
               const std::string f = fonteGatilho(db, "OP_APLIC_LIG_AI0");
               return std::string(contem(f, "/ 1000") ? "divided by 1000" : "not divided");
           },
           "not divided", "divided by 1000"}}},
        {27,
         {R(Roda, Pula), R(Roda, Pula), R(Roda, Pula), R(Roda, Pula), R(Roda, Pula), R(Roda, Pula)},
         {},
         {{"domain LIMIT_PESO_BAND", [](fb::Attachment& db) { return tipoDominio(db, "LIMIT_PESO_BAND"); }, "<none>",
           "NUMERIC(10,5)"},
          dominioColuna("OP_PARAM", "PESO_BAND_INI", "<none>", "LIMIT_PESO_BAND"),
          dominioColuna("OP_PARAM", "PESO_BAND_FIM", "<none>", "LIMIT_PESO_BAND"),
          chave("PK_OP_ENTPNEU", "PRIMARY KEY OP_ENTPNEU(COD_ENTRADA,NUMCOLETA) index PK_OP_ENTPNEU",
                "PRIMARY KEY OP_ENTPNEU(COD_ENTRADA) index PK_OP_ENTPNEU"),
          chave("FK_OP_CADPNEU_OP_ENTPNEU", "<none>",
                "FOREIGN KEY OP_CADPNEU(COD_ENTRADA) -> OP_ENTPNEU index FK_OP_CADPNEU_OP_ENTPNEU1 update "
                "RESTRICT delete CASCADE"),
          dominioColuna("OP_AUTOCLAVE", "QTD_PNEU", "<none>", "QUANTIDADE")}},
    };
}

// Sizes of the harness recorders, and the flow question count, taken before an application; they
// serve as start offsets for what that application added.
struct Marca {
    size_t ecos, alertas, status, mensagens;
    int perguntas;
};

Marca marca(testdb::Harness& h) {
    return {h.ui.echoes.size(), alertLines(h), h.ui.statuses.size(), h.conv.mensagens.size(), h.ui.fluxoPerguntas};
}

// Applies step n once more and checks what each statement did against the
// column `again` (false: Fresh) of the case, and the driver's own actions.
void aplicaEConfere(testdb::Harness& h, const CasoPasso& c, bool again, bool somenteLeitura) {
    SCOPED_TRACE(again ? "Again" : "Fresh");
    const auto cmds = statements(c.n);
    // Stops here if the case table and the step table disagree, since the per-statement indexing
    // below relies on equal sizes.
    ASSERT_EQ(cmds.size(), c.resultados.size()) << "statements in step " << c.n;

    const Marca m = marca(h);
    // Applies step n alone, from n to n, and afterwards the driver's current version must be n.
    h.conv.aplicaPassos(c.n, c.n);
    EXPECT_EQ(h.conv.vgb_Cur_Atu, c.n);

    std::vector<std::string> ecos;
    size_t alertas = 0;
    // Builds the exact echo list the step should produce, in statement order, and counts the
    // expected alerts.
    for (size_t i = 0; i < cmds.size(); ++i) {
        const Resultado r = again ? c.resultados[i].second : c.resultados[i].first;
        if (r == Roda)
            for (auto& e : ecosEsperados(cmds[i], somenteLeitura)) ecos.push_back(e);
        if (r == Alerta) ++alertas;
    }
    // Compares only the echoes added since the mark, in order, so an extra, missing or reordered
    // echo fails.
    const std::vector<std::string> ecosVistos(h.ui.echoes.begin() + m.ecos, h.ui.echoes.end());
    EXPECT_EQ(ecosVistos, ecos);

    // excecoes is optional; when it was never set, no alert lines count as new. m.alertas is the
    // offset into these lines.
    const std::vector<std::string> novos =
        h.conv.excecoes ? std::vector<std::string>(h.conv.excecoes->begin() + m.alertas, h.conv.excecoes->end())
                        : std::vector<std::string>{};
    // Each alert takes three lines: a header with the step number, the message, and a rule of 129
    // dashes.
    ASSERT_EQ(novos.size(), 3 * alertas);
    if (again) {
        EXPECT_EQ(c.alertasAgain.size(), alertas) << "every Again alert has its pieces";
    }
    for (size_t k = 0; k < alertas; ++k) {
        EXPECT_EQ(novos[3 * k], "Ver. Atualizada: " + std::to_string(c.n));
        EXPECT_EQ(novos[3 * k + 2], std::string(129, '-'));
        // The bound on k keeps the lookup inside alertasAgain when its count differs from the
        // alerts.
        if (again && k < c.alertasAgain.size()) {
            for (const auto& parte : c.alertasAgain[k]) {
                EXPECT_TRUE(contem(novos[3 * k + 1], parte))
                    << "alert " << k << ": " << novos[3 * k + 1] << " lacks " << parte;
            }
        }
    }

    // The driver's own actions: status texts, flow question, notice.
    std::vector<std::string> status{"Convertendo BD!"};
    // Step 25 adds the marker's created and removed statuses after the usual one.
    if (c.n == 25) status = {"Convertendo BD!", "Desliga criado .", "Desliga removido."};
    EXPECT_EQ(std::vector<std::string>(h.ui.statuses.begin() + m.status, h.ui.statuses.end()), status);
    // Only step 18 asks the flow question, once in each application.
    EXPECT_EQ(h.ui.fluxoPerguntas - m.perguntas, c.n == 18 ? 1 : 0);
    const std::vector<std::string> avisos(h.conv.mensagens.begin() + m.mensagens, h.conv.mensagens.end());
    // Only step 27 stores the notice in conv.mensagens, in both Fresh and Again.
    EXPECT_EQ(avisos, c.n == 27 ? std::vector<std::string>{kAviso} : std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(h.dir + kMarcador));

    // Every fact must reach its "depois" after each application, so an Again run must leave the
    // catalogue as Fresh left it.
    for (const auto& f : c.fatos) {
        SCOPED_TRACE(f.oQue);
        EXPECT_EQ(f.le(h.db()), f.depois);
    }
}

// Every step of this group, in order, on one database: Fresh right after the
// steps before it, then Again on the state it left.
TEST(Passos16a27, FreshAndAgainOutcomesAndCatalogue) {
    // Each harness works in its own directory, named by this argument.
    testdb::Harness h("passos16a27_fresh_again");
    // Brings the database through step 15, the state step 16 expects.
    h.applyThrough(15);
    h.ui.fluxo = 0;  // the flow question is declined; the flow sets have their own tests
    // Read once, since every step's expected echoes depend on it.
    const bool somenteLeitura = sistemaSomenteLeitura(h.db());

    for (const CasoPasso& c : casos()) {
        SCOPED_TRACE("step " + std::to_string(c.n));
        // Before-checks run just ahead of the step's Fresh application; an empty "antes" skips the
        // check.
        for (const auto& f : c.fatos) {
            if (f.antes.empty()) continue;
            SCOPED_TRACE("before: " + f.oQue);
            EXPECT_EQ(f.le(h.db()), f.antes);
        }
        aplicaEConfere(h, c, false, somenteLeitura);
        aplicaEConfere(h, c, true, somenteLeitura);
    }
}

// The guard forms of the statements as the step tables give them.
TEST(Passos16a27, GuardsOfTheStatements) {
    using steps::Guard;
    // i is the zero-based statement index, reported as i + 1. tipo is the constraint kind, 'P' or
    // 'F', and 0 for other guards.
    struct Esperado {
        int n;
        size_t i;
        Guard g;
        std::string tab, nome, dom;
        char tipo;
    };
    const Esperado esperados[] = {
        {16, 0, Guard::Column, "", "", "SIM_NAO_TUDO", 0},
        {16, 1, Guard::None, "", "", "", 0},
        {17, 1, Guard::Column, "OP_PARAM", "MAX_LOTE", "", 0},
        {18, 0, Guard::Column, "OP_OPERVEROPER", "", "", 0},
        {18, 1, Guard::Constraint, "OP_OPERVEROPER", "PK_OP_OPERVEROPER", "", 'P'},
        {18, 4, Guard::Constraint, "OP_OPERVEROPER", "FK_OP_OPERVEROPER_3", "", 'F'},
        {18, 5, Guard::Column, "SICADTP", "OBS_TABELA", "", 0},
        {19, 0, Guard::None, "", "", "", 0},
        {19, 1, Guard::Column, "OP_COBERTURA", "COD_RASPA", "", 0},
        {19, 4, Guard::Constraint, "OP_COBERTURA", "FK_OP_COBERTURA_OP_RASPA", "", 'F'},
        {25, 0, Guard::Column, "", "", "PESOMETRO2", 0},
        {25, 2, Guard::Column, "OP_ACESSORIOS", "PESOMETRO2", "", 0},
        {27, 3, Guard::None, "", "", "", 0},
        {27, 4, Guard::Constraint, "OP_ENTPNEU", "FK_OP_CADPNEU_OP_ENTPNEU", "", 'F'},
        {27, 5, Guard::Column, "OP_AUTOCLAVE", "QTD_PNEU", "QUANTIDADE", 0},
    };
    for (const auto& e : esperados) {
        SCOPED_TRACE("step " + std::to_string(e.n) + " statement " + std::to_string(e.i + 1));
        const auto cmds = statements(e.n);
        // Stops this entry before indexing past the step's statements.
        ASSERT_LT(e.i, cmds.size());
        const auto& s = cmds[e.i];
        EXPECT_EQ(s.guard, e.g);
        EXPECT_EQ(s.tab, e.tab);
        EXPECT_EQ(s.name, e.nome);
        EXPECT_EQ(s.dom, e.dom);
        EXPECT_EQ(s.tipo, e.tipo);
    }
    // Only the three direct system-table writes carry a replacement.
    for (int n = 16; n <= 27; ++n)
        for (const auto& s : statements(n)) {
            const bool sistema = contem(s.sql, "RDB$RELATION_FIELDS");
            EXPECT_EQ(!steps::comandosSe(s, steps::Recusa::EscritaSistema).empty(), sistema)
                << "step " << n << ": " << s.sql;
            if (sistema) {
                // rfind with position 0 is a starts-with test, including the leading space.
                EXPECT_EQ(s.sql.rfind(" update RDB$RELATION_FIELDS set", 0), 0u);
            }
        }
}

// Records, at every echo and status, whether the shutdown marker exists.
class MarkerUi : public testdb::RecordingUi {
public:
    // Takes the marker's full path; the base class keeps the usual recordings.
    explicit MarkerUi(std::string marcador) : marcador_(std::move(marcador)) {}
    // Holds one entry per echo, telling whether the marker existed at that moment.
    std::vector<bool> marcadorNoEco;
    std::vector<std::pair<std::string, bool>> marcadorNoStatus;
    // File size at each echo, 0 when absent. The error_code overload keeps a failed size read from
    // throwing.
    std::vector<std::uintmax_t> tamanhoNoEco;
    // Called with title and text before a message is passed on, so a test can inspect the database
    // at that moment.
    std::function<void(const std::string&, const std::string&)> aoMostrar;

    // The base records first, so the echo list and these per-echo lists stay the same length and
    // order.
    void echo(const std::string& t) override {
        RecordingUi::echo(t);
        std::error_code ec;
        marcadorNoEco.push_back(fs::exists(marcador_));
        tamanhoNoEco.push_back(fs::exists(marcador_) ? fs::file_size(marcador_, ec) : 0);
    }
    void status(const std::string& t) override {
        RecordingUi::status(t);
        // Pairs each status text with whether the marker existed when it was shown.
        marcadorNoStatus.emplace_back(t, fs::exists(marcador_));
    }
    // Runs the hook first, then returns the base class's answer unchanged.
    bool mensagem(const std::string& titulo, const std::string& texto, int tipo) override {
        if (aoMostrar) aoMostrar(titulo, texto);
        return RecordingUi::mensagem(titulo, texto, tipo);
    }

private:
    std::string marcador_;
};

// The marker stands from before the first statement of step 25 until after
// its last; one left by an interrupted run is kept as it is and removed.
TEST(Passos16a27, ShutdownMarkerAroundStep25) {
    testdb::Harness h("passos16a27_marcador");
    // Brings the database through step 24, so step 25 is next.
    h.applyThrough(24);
    const std::string marcador = h.dir + kMarcador;
    // Both cases rely on starting without a marker.
    ASSERT_FALSE(fs::exists(marcador));

    MarkerUi ui(marcador);
    // A separate driver wired to this UI, so echoes and statuses reach MarkerUi.
    engine::Conversao conv(ui, h.dm);

    struct Caso {
        const char* nome;
        bool deixado;  // present before the step, with one byte in it
        size_t ecos;   // statements that run: all seven, then six (the domain exists)
    } casos[] = {{"marker absent before", false, 7}, {"marker left by an earlier run", true, 6}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The temporary stream writes one byte and closes at the end of the statement, before the
        // step runs.
        if (c.deixado) std::ofstream(marcador) << "x";
        // Clears the per-case recordings so the counts below cover this application only.
        ui.marcadorNoEco.clear();
        ui.tamanhoNoEco.clear();
        ui.marcadorNoStatus.clear();

        conv.aplicaPassos(25, 25);

        // The first status sees the marker only if it was left over. It exists at "Desliga criado
        // ." and is gone at "Desliga removido.".
        const std::vector<std::pair<std::string, bool>> status{
            {"Convertendo BD!", c.deixado}, {"Desliga criado .", true}, {"Desliga removido.", false}};
        EXPECT_EQ(ui.marcadorNoStatus, status);
        ASSERT_EQ(ui.marcadorNoEco.size(), c.ecos);
        for (size_t i = 0; i < ui.marcadorNoEco.size(); ++i) {
            // Every echo happens with the marker present. Size 1 at every echo shows a left-over
            // marker is kept as it is; a created one stays empty.
            EXPECT_TRUE(ui.marcadorNoEco[i]) << "echo " << i;
            EXPECT_EQ(ui.tamanhoNoEco[i], c.deixado ? 1u : 0u) << "echo " << i;
        }
        EXPECT_FALSE(fs::exists(marcador));
        // No alert was raised, so excecoes was never set.
        EXPECT_FALSE(conv.excecoes.has_value());
    }
}

// A database at version 24 runs 25 to 27 of this group only: no flow
// question, the marker raised and removed, the notice shown after version 45
// is stored, with the title "CVTORV".
TEST(Passos16a27, RunFromVersion24) {
    testdb::Harness h("passos16a27_versao24");
    h.applyThrough(24);
    // With VER_CV at 24, the full run starts after step 24.
    h.db().execute("UPDATE OP_PARAM SET VER_CV = 24");
    const std::string marcador = h.dir + kMarcador;

    MarkerUi ui(marcador);
    std::vector<std::string> versaoAoMostrar;
    // On the notice only, a separate attachment reads the stored version, showing what is
    // committed at the moment the notice is shown.
    ui.aoMostrar = [&](const std::string&, const std::string& texto) {
        if (texto != kAviso) return;
        fb::Attachment a = h.attach();
        versaoAoMostrar.push_back(valorAparado(a, "select ver_cv from op_param"));
    };
    engine::Conversao conv(ui, h.dm);
    // Runs the whole conversion, not a single step.
    conv.btnExecClick();

    // Step 18 does not run, so the flow question is never asked.
    EXPECT_EQ(ui.fluxoPerguntas, 0);
    // Finds the created status seen with the marker present; the status right after it must be the
    // removal, with the marker gone.
    const auto criado = std::find(ui.marcadorNoStatus.begin(), ui.marcadorNoStatus.end(),
                                  std::make_pair(std::string("Desliga criado ."), true));
    ASSERT_NE(criado, ui.marcadorNoStatus.end());
    // Guards the dereference of the next status.
    ASSERT_NE(criado + 1, ui.marcadorNoStatus.end());
    EXPECT_EQ(*(criado + 1), std::make_pair(std::string("Desliga removido."), false));
    EXPECT_FALSE(fs::exists(marcador));

    // In a full run the notice is shown exactly once, with this title and type, and not stored in
    // conv.mensagens.
    int avisos = 0;
    for (const auto& m : ui.mensagens)
        if (m.texto == kAviso) {
            ++avisos;
            EXPECT_EQ(m.titulo, "CVTORV");
            EXPECT_EQ(m.tipo, 1);
        }
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(versaoAoMostrar, std::vector<std::string>{"45"});
    EXPECT_TRUE(conv.mensagens.empty());

    // Nothing of steps 16 to 24 ran; the three steps after them did.
    const bool somenteLeitura = [&] {
        fb::Attachment a = h.attach();
        return sistemaSomenteLeitura(a);
    }();
    auto ecoou = [&](const std::string& e) {
        return std::find(ui.echoes.begin(), ui.echoes.end(), e) != ui.echoes.end();
    };
    // No plain echo of any statement from steps 16 to 24 may appear.
    for (int n = 16; n <= 24; ++n)
        for (const auto& s : statements(n)) EXPECT_FALSE(ecoou(eco(s.sql))) << "step " << n << ": " << s.sql;
    // The last expected echo of the last statement is used, so a replaced system-table write in
    // step 25 is matched by its DDL.
    for (int n : {25, 26}) {
        const auto cmds = statements(n);
        EXPECT_TRUE(ecoou(ecosEsperados(cmds.back(), somenteLeitura).back())) << "step " << n;
    }
    // Step 27's last statement is matched by its own SQL echo.
    EXPECT_TRUE(ecoou(eco(statements(27).back().sql)));
}

}  // namespace
