// Steps 1 to 15 on a database the program created: each statement's outcome
// (ran, skipped by its guard, or failed into an alert) on the first run of
// its step and when the step runs a second time, checked together with what
// the step leaves in the catalogue; the version gates around these steps; and
// the shape of the catalogue entries themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "db/firebird.h"
#include "engine/verificacoes/probes.h"
#include "steps/catalogue.h"
#include "tests/support/harness.h"
#include "tests/support/steps_check.h"

namespace {

using passos_check::alertLines;
using passos_check::aparado;
using passos_check::cadastrosDoPneu;
using passos_check::gerador;
using passos_check::inserePneu;
using passos_check::statements;
using passos_check::texto;
using steps::Action;
using steps::DriverAction;

// --- reading the catalogue of the database -------------------------------------------------

std::optional<std::string> valor(fb::Attachment& db, const std::string& sql) {
    // An empty result gives nullopt, and so does a NULL first cell, since cells are optionals.
    // Callers cannot tell "no row" from "NULL".
    const fb::Result r = db.query(sql);
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0].at(0);
}

// std::stoi throws std::invalid_argument when the text is not a number, for instance the "<null>"
// that texto gives for NULL, as the cod_nucleo check after step 2 shows.
int conta(fb::Attachment& db, const std::string& sql) { return std::stoi(texto(db, sql)); }

// One column as the catalogue lists it. notNull reads RDB$NULL_FLAG, and a NULL flag counts as
// nullable.
struct Coluna {
    std::string nome, dominio;  // dominio: the field source (RDB$nnn for a plain type)
    bool notNull;
};

// Columns come back in RDB$FIELD_POSITION order, so the layout checks compare position by
// position. An unknown table gives an empty list.
std::vector<Coluna> colunas(fb::Attachment& db, const std::string& tabela) {
    std::vector<Coluna> out;
    for (const auto& r : db.query("select rdb$field_name, rdb$field_source, coalesce(rdb$null_flag, 0) "
                                  "from rdb$relation_fields where rdb$relation_name = '" +
                                  tabela + "' order by rdb$field_position")
                             .rows)
        out.push_back({aparado(r[0]), aparado(r[1]), aparado(r[2]) == "1"});
    return out;
}

// Domain of a column, "" when the column is absent.
std::string dominio(fb::Attachment& db, const std::string& tabela, const std::string& col) {
    const auto v = valor(db, "select rdb$field_source from rdb$relation_fields where rdb$relation_name = '" + tabela +
                                 "' and rdb$field_name = '" + col + "'");
    return v ? aparado(v) : "";
}

// RDB$DEFAULT_SOURCE keeps the clause as written, for example "DEFAULT 0", not the bare value.
std::string defaultDe(fb::Attachment& db, const std::string& tabela, const std::string& col) {
    return texto(db, "select rdb$default_source from rdb$relation_fields where rdb$relation_name = '" + tabela +
                         "' and rdb$field_name = '" + col + "'");
}

// Columns of the index of a constraint of a table, "" when there is no such constraint.
struct Restricao {
    // tipo holds the catalogue's constraint type, such as "PRIMARY KEY" or "FOREIGN KEY". indice
    // names the index behind the constraint, which can differ from the constraint's own name:
    // FK_OP_CADPNEU_NUCLEOS uses FK_OP_CADPNEU_NUCLEOS1. colunas lists that index's columns.
    std::string tipo, indice, colunas;
};

// Two queries: the constraint row gives the index name, then the index's segments give its
// columns. A constraint that does not exist on that table yields nullopt.
std::optional<Restricao> restricao(fb::Attachment& db, const std::string& tabela, const std::string& nome) {
    const fb::Result r = db.query(
        "select rdb$constraint_type, rdb$index_name from rdb$relation_constraints "
        "where rdb$relation_name = '" +
        tabela + "' and rdb$constraint_name = '" + nome + "'");
    if (r.rows.empty()) return std::nullopt;
    Restricao x{aparado(r.rows[0][0]), aparado(r.rows[0][1]), ""};
    for (const auto& s : db.query("select rdb$field_name from rdb$index_segments where rdb$index_name = '" + x.indice +
                                  "' order by rdb$field_position")
                             .rows)
        x.colunas += (x.colunas.empty() ? "" : ",") + aparado(s[0]);
    return x;
}

// Referenced table, update rule and delete rule of a foreign key.
std::string referencia(fb::Attachment& db, const std::string& fk) {
    // The foreign key's row in RDB$REF_CONSTRAINTS names the unique or primary constraint it
    // points to. Joining that constraint gives the referenced table, so the result reads like
    // "NUCLEOS RESTRICT RESTRICT".
    return texto(db,
                 "select trim(uq.rdb$relation_name) || ' ' || trim(rc.rdb$update_rule) || ' ' || "
                 "trim(rc.rdb$delete_rule) from rdb$ref_constraints rc join rdb$relation_constraints uq "
                 "on uq.rdb$constraint_name = rc.rdb$const_name_uq where rc.rdb$constraint_name = '" +
                     fk + "'");
}

// "<table> <type> <position> <active|inactive>", "" when the trigger is absent.
std::string gatilho(fb::Attachment& db, const std::string& nome) {
    // RDB$TRIGGER_TYPE uses Firebird's numeric codes: 1 before insert, 2 after insert, 3 before
    // update, 4 after update, 5 before delete, 6 after delete. So "OP_CUST_PROD 1 0 active" is a
    // before-insert trigger at position 0. A NULL inactive flag counts as active.
    const auto v = valor(db,
                         "select trim(rdb$relation_name) || ' ' || rdb$trigger_type || ' ' || "
                         "rdb$trigger_sequence || ' ' || iif(coalesce(rdb$trigger_inactive, 0) = 0, "
                         "'active', 'inactive') from rdb$triggers where rdb$trigger_name = '" +
                             nome + "'");
    return v ? aparado(v) : "";
}

std::string mensagemExcecao(fb::Attachment& db, const std::string& nome) {
    return texto(db, "select rdb$message from rdb$exceptions where rdb$exception_name = '" + nome + "'");
}

// --- rows the checks need ----------------------------------------------------------------

// After step 6 an item names its cost table; left out, TAB_CUST would take the
// domain's default 0, which no cost table has.
void item(fb::Attachment& db, const std::string& cod, bool comTabCust = false) {
    // The column and its null value are added under the same flag, which keeps the column list and
    // the value list the same length.
    db.execute(std::string("insert into item (coditem, descricao, usuario") + (comTabCust ? ", tab_cust" : "") +
               ") values ('" + cod + "', 'ITEM " + cod + "', 'TESTE'" + (comTabCust ? ", null" : "") + ")");
}

// --- the outcome of one step's statements ------------------------------------------------

// Applies step n once more and checks, statement by statement, the outcome
// given as one letter each: R ran (echoed), S skipped (nothing), A alert, N ran and
// gave the notice of the rows it drops by design.
// `chaves` holds, in order, a text each alert's server message must contain.
void aplicaEConfere(testdb::Harness& h, int n, const std::string& esperado, const std::vector<std::string>& chaves) {
    // Only what this application adds is checked. The echo and alert counts taken before it mark
    // where the new entries start.
    const size_t e0 = h.ui.echoes.size();
    const size_t a0 = alertLines(h);
    h.conv.aplicaPassos(n, n);
    const std::vector<std::string> ecos(h.ui.echoes.begin() + e0, h.ui.echoes.end());
    std::vector<std::string> alertas;
    // excecoes stays unset until some alert is raised. When it is unset the step produced no
    // alerts, and alertas stays empty.
    if (h.conv.excecoes) alertas.assign(h.conv.excecoes->begin() + a0, h.conv.excecoes->end());

    const auto cs = statements(n);
    // One letter per statement. Worked: step 6 Again, "SSSSSSSSSRA" with key "OP_CUST_PROD_BU0",
    // allows exactly one echo (the tenth statement's) and three alert lines for the eleventh,
    // whose message must contain the key.
    ASSERT_EQ(cs.size(), esperado.size()) << "statements of step " << n;
    // e walks the echoes, a the alert lines and k the keys. Every alert or notice fills three
    // lines: the "Ver. Atualizada: n" header, the server's message and a rule of 129 dashes.
    size_t e = 0, a = 0, k = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(n) + " statement " + std::to_string(i + 1));
        switch (esperado[i]) {
            case 'R':
                if (!cs[i].remove.empty()) {  // a key swap: the old key's drop comes first
                    ASSERT_LT(e, ecos.size()) << "expected to run";
                    EXPECT_EQ(ecos[e], engine::comoLinhas(cs[i].remove));
                    ++e;
                }
                ASSERT_LT(e, ecos.size()) << "expected to run";
                EXPECT_EQ(ecos[e], engine::comoLinhas(cs[i].sql));
                ++e;
                break;
            case 'N':  // ran, and one notice names the rows it dropped
                ASSERT_LT(e, ecos.size()) << "expected to run";
                EXPECT_EQ(ecos[e], engine::comoLinhas(cs[i].sql));
                ++e;
                // a + 2 must be in range before any of the notice's three lines is read.
                ASSERT_LT(a + 2, alertas.size()) << "expected a notice";
                EXPECT_NE(alertas[a + 1].find("descartadas pelo passo"), std::string::npos) << alertas[a + 1];
                a += 3;
                break;
            case 'A':
                ASSERT_LT(a + 2, alertas.size()) << "expected an alert";
                EXPECT_EQ(alertas[a], "Ver. Atualizada: " + std::to_string(n));
                // There may be fewer keys than alerts. An alert without a key still has its header
                // and rule checked.
                if (k < chaves.size()) {
                    EXPECT_NE(alertas[a + 1].find(chaves[k]), std::string::npos) << alertas[a + 1];
                }
                EXPECT_EQ(alertas[a + 2], std::string(129, '-'));
                a += 3;
                ++k;
                break;
            // S, and any other letter, uses nothing up here. An echo or alert where S was expected
            // is caught by the two totals below.
            default: break;
        }
    }
    EXPECT_EQ(e, ecos.size()) << "statements ran that should not have";
    EXPECT_EQ(a, alertas.size()) << "alerts that should not be there";
}

// --- per step: Fresh and Again --------------------------------------------------------------

using Acao = void (*)(fb::Attachment&);

struct CasoPasso {
    // fresh and again are letter strings for the step's first run and its repeat, in
    // aplicaEConfere's R/S/A/N code.
    int n;
    const char* fresh;
    const char* again;
    std::vector<std::string> alertasAgain;  // a text of each Again alert's message
    Acao antes;                             // rows the step works on, before its first run
    Acao confereFresh;                      // catalogue and rows after the first run
    Acao antesAgain;                        // changes the second run must undo or keep
    Acao confereAgain;
};

// gtest prints a parameter through operator<< when one exists, so failures name "step n" instead
// of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const CasoPasso& c) { return os << "step " << c.n; }

// No-op for the hooks a step does not need.
void nada(fb::Attachment&) {}

void passo1(fb::Attachment& db) {
    EXPECT_EQ(dominio(db, "OP_PARAM", "VER_CV"), "INTEIRO");
    EXPECT_EQ(dominio(db, "OP_CADPNEU", "CD_LOTE_EXP"), "NUM_DOCUMENTO");
}

void antes2(fb::Attachment& db) {
    cadastrosDoPneu(db);
    // After the step, tire 1 carries COD_NUCLEO 5 under a foreign key to NUCLEOS, which needs this
    // row to exist.
    db.execute("insert into nucleos (cod_nucleo, descricao, status) values (5, 'FILIAL', 'A')");
    db.execute("insert into clientes (codigo_cli, nome_cli, usuario) values (1, 'CLIENTE', 'TESTE')");
    db.execute("insert into vendedor (codigo_ven, nome_ven, sr_recno) values (1, 'VENDEDOR', 1)");
    db.execute("insert into siestpro (codigo_pro, nome_pro) values (1, 'PROMOTOR')");
    db.execute(
        "insert into op_entpneu (cod_entrada, numcoleta, cod_cli, cod_vendedor, cod_repre, vrunitcarca, "
        "qtdpneu, dtemissao, dtentrada, nfremessa, cod_usuario, data, nome_usuario, cod_nucleo) "
        "values (1, 1, 1, 1, 1, 0, 1, '2024-01-02', '2024-01-02', 'N', 1, '2024-01-02', 'TESTE', 5)");
    inserePneu(db, 1, 1);   // its intake row names unit 5
    inserePneu(db, 2, 99);  // no intake row
}

void passo2(fb::Attachment& db) {
    EXPECT_EQ(dominio(db, "OP_CADPNEU", "COD_NUCLEO"), "INTEIRO");
    const auto fk = restricao(db, "OP_CADPNEU", "FK_OP_CADPNEU_NUCLEOS");
    ASSERT_TRUE(fk);
    EXPECT_EQ(fk->tipo, "FOREIGN KEY");
    EXPECT_EQ(fk->indice, "FK_OP_CADPNEU_NUCLEOS1");
    EXPECT_EQ(fk->colunas, "COD_NUCLEO");
    EXPECT_EQ(referencia(db, "FK_OP_CADPNEU_NUCLEOS"), "NUCLEOS RESTRICT RESTRICT");
    // Tire 1 takes unit 5 from its intake row. Tire 2, whose intake row does not exist, stays
    // NULL.
    EXPECT_EQ(texto(db, "select cod_nucleo from op_cadpneu where cod_pneu = 1"), "5");
    EXPECT_EQ(texto(db, "select cod_nucleo from op_cadpneu where cod_pneu = 2"), "<null>");
}

// Every tire is set to 0, a unit with no row. The Again code "SSR" reruns the third statement, and
// passo2 then sees 5 and NULL again, so that statement recomputes the values instead of keeping
// the 0s.
void antesAgain2(fb::Attachment& db) { db.execute("update op_cadpneu set cod_nucleo = 0"); }

void passo3(fb::Attachment& db) {
    for (const char* c : {"MIN_PREP_MANC", "MAX_PREP_MANC", "MIN_COLA", "MAX_COLA"}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(dominio(db, "OP_PARAM", c), "INTEIRO");
        EXPECT_EQ(defaultDe(db, "OP_PARAM", c), "DEFAULT 0");
    }
    EXPECT_EQ(texto(db,
                    "select min_prep_manc || ' ' || max_prep_manc || ' ' || min_cola || ' ' || max_cola "
                    "from op_param"),
              "0 0 0 0");
    EXPECT_EQ(dominio(db, "OP_FLUX_DEPEND", "TEMP_COLA"), "SIM_NAO_NPADRAO");
    // At least one row must exist, or the count of non-'N' rows below would be 0 on an empty table
    // and prove nothing.
    EXPECT_GT(conta(db, "select count(*) from op_flux_depend"), 0);
    EXPECT_EQ(conta(db, "select count(*) from op_flux_depend where temp_cola is distinct from 'N'"), 0);
}

// Values unlike the defaults. The Again code "SSSSRSR" reruns the fifth and seventh statements,
// and passo3 then sees "0 0 0 0" and only 'N' again.
void antesAgain3(fb::Attachment& db) {
    db.execute("update op_param set min_prep_manc = 3, max_prep_manc = 4, min_cola = 5, max_cola = 6");
    db.execute("update op_flux_depend set temp_cola = 'S'");
}

// The layout step 4 makes: six columns in this order, only COD_CUS NOT NULL, the key on COD_CUS,
// and COD_PROD pointing at ITEM. It is also step 4's Again check, where only the last two
// statements rerun ("SSSSSSRR").
void custoPrimeiroLayout(fb::Attachment& db) {
    const std::vector<Coluna> esperado = {{"COD_CUS", "NUM_DOCUMENTO", true}, {"COD_PROD", "COD_PRODUTO", false},
                                          {"DATA_INI", "DATA", false},        {"DATA_FIM", "DATA", false},
                                          {"VR_CUSTO", "VALOR_7-2", false},   {"USUARIO", "USUARIO", false}};
    const auto cs = colunas(db, "OP_CUST_PROD");
    ASSERT_EQ(cs.size(), esperado.size());
    for (size_t i = 0; i < cs.size(); ++i) {
        EXPECT_EQ(cs[i].nome, esperado[i].nome);
        EXPECT_EQ(cs[i].dominio, esperado[i].dominio) << esperado[i].nome;
        EXPECT_EQ(cs[i].notNull, esperado[i].notNull) << esperado[i].nome;
    }
    const auto pk = restricao(db, "OP_CUST_PROD", "PK_OP_CUST_PROD");
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->tipo, "PRIMARY KEY");
    EXPECT_EQ(pk->colunas, "COD_CUS");
    const auto fk = restricao(db, "OP_CUST_PROD", "FK_OP_CUST_PROD_1");
    ASSERT_TRUE(fk);
    EXPECT_EQ(fk->colunas, "COD_PROD");
    EXPECT_EQ(referencia(db, "FK_OP_CUST_PROD_1"), "ITEM RESTRICT RESTRICT");
}

void passo4(fb::Attachment& db) {
    EXPECT_EQ(mensagemExcecao(db, "PER_CUST_EM_USO"),
              "Já foi cadastrado, custo neste período para este produto (inicial)");
    EXPECT_EQ(mensagemExcecao(db, "PER_CUST_EM_USO_F"),
              "Já foi cadastrado, custo neste período para este produto (final)");
    EXPECT_TRUE(gerador(db, "GEN_OP_CUST_PROD_ID"));
    custoPrimeiroLayout(db);
    EXPECT_EQ(gatilho(db, "OP_CUST_PROD_BI"), "OP_CUST_PROD 1 0 active");
    EXPECT_EQ(gatilho(db, "OP_CUST_PROD_BU0"), "OP_CUST_PROD 3 0 active");
    // The insert trigger draws the key when it comes null (left out, it takes
    // the domain's default 0).
    item(db, "P4");
    db.execute(
        "insert into op_cust_prod (cod_cus, cod_prod, data_ini, data_fim, vr_custo, usuario) "
        "values (null, 'P4', '2024-01-01', '2024-01-31', 1.5, 'TESTE')");
    // The generator is new, so the first key it draws is 1.
    EXPECT_EQ(texto(db, "select cod_cus from op_cust_prod where cod_prod = 'P4'"), "1");
}

void passo5(fb::Attachment& db) {
    EXPECT_TRUE(gerador(db, "GEN_OP_MOT_SUCAT_ID"));
    const auto cs = colunas(db, "OP_MOT_SUCAT");
    ASSERT_EQ(cs.size(), 4u);
    EXPECT_EQ(cs[0].nome, "COD_MOT_SUC");
    EXPECT_TRUE(cs[0].notNull);
    EXPECT_EQ(cs[1].nome, "DESC_MOT_SUC");
    EXPECT_FALSE(cs[1].notNull);
    EXPECT_EQ(cs[2].nome, "DATA");
    EXPECT_TRUE(cs[2].notNull);
    EXPECT_EQ(cs[3].nome, "USUARIO");
    EXPECT_TRUE(cs[3].notNull);
    EXPECT_EQ(texto(db,
                    "select f.rdb$field_type || ' ' || f.rdb$field_precision || ' ' || -f.rdb$field_scale "
                    "from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                    "where r.rdb$relation_name = 'OP_MOT_SUCAT' and r.rdb$field_name = 'COD_MOT_SUC'"),
              "8 5 0");  // NUMERIC(5,0) is stored as a 32-bit integer
    const auto pk = restricao(db, "OP_MOT_SUCAT", "PK_OP_MOT_SUCAT");
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->colunas, "COD_MOT_SUC");
    EXPECT_EQ(gatilho(db, "OP_MOT_SUCAT_BI"), "OP_MOT_SUCAT 1 0 active");
    EXPECT_EQ(dominio(db, "OP_ACESSORIOS", "DT_SUCAT"), "DATA");
    // Only the presence of COD_MOT_SUCAT is checked, not its domain.
    EXPECT_NE(dominio(db, "OP_ACESSORIOS", "COD_MOT_SUCAT"), "");
    const auto fk = restricao(db, "OP_ACESSORIOS", "FK_OP_ACESSORIOS_OP_MOT_SUCAT");
    ASSERT_TRUE(fk);
    EXPECT_EQ(fk->indice, "FK_OP_ACESSORIOS_3");
    EXPECT_EQ(fk->colunas, "COD_MOT_SUCAT");
    EXPECT_EQ(referencia(db, "FK_OP_ACESSORIOS_OP_MOT_SUCAT"), "OP_MOT_SUCAT RESTRICT RESTRICT");
    // The key is left out, and the before-insert trigger draws 1 from GEN_OP_MOT_SUCAT_ID.
    db.execute("insert into op_mot_sucat (desc_mot_suc, data, usuario) values ('RASGADO', '2024-01-01', 'TESTE')");
    EXPECT_EQ(texto(db, "select cod_mot_suc from op_mot_sucat where desc_mot_suc = 'RASGADO'"), "1");
}

// Again ("SSSRSSS") reruns only the fourth statement. The next key is 2, so the generator was not
// reset, and the count of 2 shows the first row survived.
void passo5Again(fb::Attachment& db) {
    // The re-created trigger keeps drawing from the same generator.
    db.execute("insert into op_mot_sucat (desc_mot_suc, data, usuario) values ('FURADO', '2024-01-01', 'TESTE')");
    EXPECT_EQ(texto(db, "select cod_mot_suc from op_mot_sucat where desc_mot_suc = 'FURADO'"), "2");
    EXPECT_EQ(conta(db, "select count(*) from op_mot_sucat"), 2);
}

// A period in the first layout gives the fresh run a row to drop. That drop is the 'N' at the
// sixth statement, and passo6 then counts 0 rows.
void antes6(fb::Attachment& db) {
    item(db, "P6");
    db.execute(
        "insert into op_cust_prod (cod_cus, cod_prod, data_ini, data_fim, vr_custo, usuario) "
        "values (null, 'P6', '2024-01-01', '2024-01-31', 1.5, 'TESTE')");
}

// After step 6, COD_LANC is the key, COD_PROD is gone, and COD_CUS points at OP_TAB_CUS with
// cascading update and delete. The old foreign key to ITEM no longer exists.
void custoSegundoLayout(fb::Attachment& db) {
    const std::vector<Coluna> esperado = {{"COD_LANC", "NUM_DOCUMENTO", true}, {"COD_CUS", "NUM_DOCUMENTO", true},
                                          {"DATA_INI", "DATA", false},         {"DATA_FIM", "DATA", false},
                                          {"VR_CUSTO", "VALOR_7-2", false},    {"USUARIO", "USUARIO", false}};
    const auto cs = colunas(db, "OP_CUST_PROD");
    ASSERT_EQ(cs.size(), esperado.size());
    for (size_t i = 0; i < cs.size(); ++i) {
        EXPECT_EQ(cs[i].nome, esperado[i].nome);
        EXPECT_EQ(cs[i].dominio, esperado[i].dominio) << esperado[i].nome;
        EXPECT_EQ(cs[i].notNull, esperado[i].notNull) << esperado[i].nome;
    }
    const auto pk = restricao(db, "OP_CUST_PROD", "PK_OP_CUST_PROD");
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->colunas, "COD_LANC");
    const auto fk = restricao(db, "OP_CUST_PROD", "FK_OP_CUST_PROD_OP_TAB_CUS");
    ASSERT_TRUE(fk);
    EXPECT_EQ(fk->indice, "FK_OP_CUST_PROD_OP_TAB_CUS");
    EXPECT_EQ(fk->colunas, "COD_CUS");
    EXPECT_EQ(referencia(db, "FK_OP_CUST_PROD_OP_TAB_CUS"), "OP_TAB_CUS CASCADE CASCADE");
    EXPECT_FALSE(restricao(db, "OP_CUST_PROD", "FK_OP_CUST_PROD_1"));
    EXPECT_EQ(gatilho(db, "OP_CUST_PROD_BI"), "OP_CUST_PROD 1 0 active");
    EXPECT_EQ(gatilho(db, "OP_CUST_PROD_BU0"), "OP_CUST_PROD 3 0 active");
}

void passo6(fb::Attachment& db) {
    const auto tc = colunas(db, "OP_TAB_CUS");
    ASSERT_EQ(tc.size(), 3u);
    EXPECT_EQ(tc[0].nome, "COD_TAB");
    EXPECT_EQ(tc[0].dominio, "NUM_DOCUMENTO");
    EXPECT_TRUE(tc[0].notNull);
    EXPECT_EQ(tc[1].nome, "DESCRICAO");
    EXPECT_EQ(tc[1].dominio, "CHAR50");
    EXPECT_EQ(tc[2].nome, "USUARIO");
    EXPECT_EQ(tc[2].dominio, "CHAR10");
    EXPECT_FALSE(tc[2].notNull);
    const auto pk = restricao(db, "OP_TAB_CUS", "PK_OP_TAB_CUS");
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->colunas, "COD_TAB");
    EXPECT_EQ(dominio(db, "ITEM", "TAB_CUST"), "NUM_DOCUMENTO");
    EXPECT_EQ(referencia(db, "FK_ITEM_TAB_CUST"), "OP_TAB_CUS RESTRICT RESTRICT");
    custoSegundoLayout(db);
    // The first layout went with its rows.
    EXPECT_EQ(conta(db, "select count(*) from op_cust_prod"), 0);
    // The cost table must exist first, since COD_CUS 1 has to match a row under the new foreign
    // key.
    db.execute("insert into op_tab_cus (cod_tab, descricao, usuario) values (1, 'TABELA', 'TESTE')");
    // The period from antes6 drew 1 from the generator before its table was replaced, so this one,
    // with a null key, draws 2.
    db.execute(
        "insert into op_cust_prod (cod_lanc, cod_cus, data_ini, data_fim, vr_custo, usuario) "
        "values (null, 1, '2024-02-01', '2024-02-29', 2.5, 'TESTE')");
    EXPECT_EQ(texto(db, "select cod_lanc from op_cust_prod"), "2");  // the generator of step 4 goes on
}

// The period entered after the first run keeps cod_lanc 2 and cod_cus 1, and its 2.5 reads back as
// 2.50.
void passo6Again(fb::Attachment& db) {
    custoSegundoLayout(db);
    // Periods entered between the runs stay.
    EXPECT_EQ(texto(db, "select cod_lanc || ' ' || cod_cus || ' ' || data_ini || ' ' || vr_custo from op_cust_prod"),
              "2 1 2024-02-01 2.50");
}

void passo7(fb::Attachment& db) { EXPECT_EQ(dominio(db, "OP_PARAM", "NOME_CLI_FANT"), "SIM_NAO_NPADRAO"); }

// On a repeat, the plain CREATE of this after-update trigger fails, which gives the alert kPassos
// expects for step 8's Again.
void passo8(fb::Attachment& db) { EXPECT_EQ(gatilho(db, "OP_ESCARE_AU0"), "OP_ESCARE 4 0 active"); }

void passo9(fb::Attachment& db) {
    for (const char* c : {"PESQ_ENV", "PESQ_INER", "PESQ_PROT", "PESQ_SACO"})
        EXPECT_EQ(dominio(db, "OP_PARAM", c), "SIM_NAO_NPADRAO") << c;
    // The four flags concatenated, so all 'S' reads "SSSS".
    EXPECT_EQ(texto(db, "select pesq_env || pesq_iner || pesq_prot || pesq_saco from op_param"), "SSSS");
}

// Two flags are set to 'N'. The Again code "SSSSR" reruns the fifth statement, which passo9 shows
// brings them back to 'S'.
void antesAgain9(fb::Attachment& db) { db.execute("update op_param set pesq_env = 'N', pesq_saco = 'N'"); }

// P10 gets a NULL cost table. Client 1 names table 0, which has no SICADTP row, while client 2
// names table 7, which does.
void antes10(fb::Attachment& db) {
    item(db, "P10", true);
    db.execute("insert into sicadtp (codigo_tp, nome_tp, usuario) values (7, 'TABELA 7', 'TESTE')");
    db.execute("insert into sitpger (codcad_tp, coditem, usuario) values (7, 'P10', 'TESTE')");
    db.execute("insert into clientes (codigo_cli, nome_cli, usuario, codtab_cli) values (1, 'ZERO', 'TESTE', 0)");
    db.execute("insert into clientes (codigo_cli, nome_cli, usuario, codtab_cli) values (2, 'SETE', 'TESTE', 7)");
}

void passo10(fb::Attachment& db) {
    EXPECT_EQ(referencia(db, "FK_SITPGER_SICADTP"), "SICADTP CASCADE CASCADE");
    const auto fk = restricao(db, "SITPGER", "FK_SITPGER_SICADTP");
    ASSERT_TRUE(fk);
    EXPECT_EQ(fk->colunas, "CODCAD_TP");
    const auto cli = restricao(db, "CLIENTES", "FK_CLIENTES_SICADTP");
    ASSERT_TRUE(cli);
    EXPECT_EQ(cli->colunas, "CODTAB_CLI");
    EXPECT_EQ(referencia(db, "FK_CLIENTES_SICADTP"), "SICADTP RESTRICT RESTRICT");
    // Client 1's 0 became NULL, so its row satisfies the new foreign key. Client 2 keeps 7.
    EXPECT_EQ(texto(db, "select codtab_cli from clientes where codigo_cli = 1"), "<null>");
    EXPECT_EQ(texto(db, "select codtab_cli from clientes where codigo_cli = 2"), "7");
    // Exactly one such key, so neither run leaves a duplicate.
    EXPECT_EQ(conta(db, "select count(*) from rdb$ref_constraints where rdb$constraint_name = 'FK_SITPGER_SICADTP'"),
              1);
}

void passo11(fb::Attachment& db) {
    EXPECT_EQ(texto(db, "select descricao from op_cadoperacao where cod_operacao = 140"), "Recusa de Pneu");
}

// Again reruns step 11's only statement ("R"), and passo11 then reads the original description
// back.
void antesAgain11(fb::Attachment& db) {
    db.execute("update op_cadoperacao set descricao = 'OUTRA' where cod_operacao = 140");
}

void passo12(fb::Attachment& db) { EXPECT_EQ(dominio(db, "OP_CADPNEU", "ORIG_REC"), "OPERACAO"); }

void passo13(fb::Attachment& db) {
    EXPECT_EQ(dominio(db, "OP_PARAM", "TAM_LOTE"), "INTEIRO");
    // antesAgain13 changes the value to 5, and the rerun second statement ("SR") writes 13 again.
    EXPECT_EQ(texto(db, "select tam_lote from op_param"), "13");
}

void antesAgain13(fb::Attachment& db) { db.execute("update op_param set tam_lote = 5"); }

void passo14(fb::Attachment& db) { EXPECT_EQ(dominio(db, "OP_PARAM", "BAIXA_ESTOQ"), "NAO_SIM_NPADRAO"); }

void passo15(fb::Attachment& db) {
    EXPECT_EQ(gatilho(db, "OP_COBERTURA_AI0"), "OP_COBERTURA 2 0 active");
    EXPECT_EQ(gatilho(db, "OP_COBERTURA_AU0"), "OP_COBERTURA 4 0 active");
    EXPECT_EQ(gatilho(db, "OP_COBERTURA_BD0"), "OP_COBERTURA 5 0 active");
    // OP_APLIMANC_BID0 must be absent.
    EXPECT_EQ(gatilho(db, "OP_APLIMANC_BID0"), "");
    EXPECT_EQ(gatilho(db, "OP_APLIMANC_AI0"), "OP_APLIMANC 2 0 active");
    EXPECT_EQ(gatilho(db, "OP_APLIMANC_AU0"), "OP_APLIMANC 4 0 active");
    EXPECT_EQ(gatilho(db, "OP_APLIC_LIG_BD0"), "OP_APLIC_LIG 5 0 active");
    EXPECT_EQ(gatilho(db, "OP_APLIC_LIG_AI0"), "OP_APLIC_LIG 2 0 active");
    EXPECT_EQ(gatilho(db, "OP_APLIC_LIG_AU0"), "OP_APLIC_LIG 4 0 active");
    // OP_APLIMANC has no delete trigger any more.
    EXPECT_EQ(conta(db,
                    "select count(*) from rdb$triggers where rdb$relation_name = 'OP_APLIMANC' "
                    "and rdb$trigger_type in (5, 6)"),
              0);
}

// Each entry holds the step number, the Fresh and Again codes (one letter per statement, with the
// lengths checked in StatementCountsAndProgressTicks), the keys for Again alerts, and the four
// hooks in the order the test calls them. Step 1's first statement is skipped even on the first
// run. For step 15's Again, the CREATE OR ALTER statements rerun, while the drop and the three
// plain CREATEs are skipped.
const std::vector<CasoPasso> kPassos = {
    {1, "SR", "SS", {}, nada, passo1, nada, passo1},
    {2, "RRR", "SSR", {}, antes2, passo2, antesAgain2, passo2},
    {3, "RRRRRRR", "SSSSRSR", {}, nada, passo3, antesAgain3, passo3},
    {4, "RRRRRRRR", "SSSSSSRR", {}, nada, passo4, nada, custoPrimeiroLayout},
    {5, "RRRRRRR", "SSSRSSS", {}, nada, passo5, nada, passo5Again},
    // Again: statements 5 and 6 recognise the second layout and keep it.
    // Fresh: the first layout's period goes with its table, and one notice says so.
    {6, "RRRRRNRRRRR", "SSSSSSSSSRA", {"OP_CUST_PROD_BU0"}, antes6, passo6, nada, passo6Again},
    {7, "R", "S", {}, nada, passo7, nada, passo7},
    {8, "R", "A", {"OP_ESCARE_AU0"}, nada, passo8, nada, passo8},
    {9, "RRRRR", "SSSSR", {}, nada, passo9, antesAgain9, passo9},
    {10, "RRR", "SRS", {}, antes10, passo10, nada, passo10},
    {11, "R", "R", {}, nada, passo11, antesAgain11, passo11},
    {12, "R", "S", {}, nada, passo12, nada, passo12},
    {13, "RR", "SR", {}, nada, passo13, antesAgain13, passo13},
    {14, "R", "S", {}, nada, passo14, nada, passo14},
    // Again: what the first application made is kept; nothing is dropped or made twice.
    {15, "RRRRRRRRR", "RRRSRRSSS", {}, nada, passo15, nada, passo15},
};

class PassoFreshAgain : public ::testing::TestWithParam<CasoPasso> {};

// The database is brought through step n - 1 and must be free of alerts, so any alert seen here
// belongs to step n.
TEST_P(PassoFreshAgain, OutcomesAndCatalogue) {
    const CasoPasso& c = GetParam();
    testdb::Harness h("passo_" + std::to_string(c.n));
    h.applyThrough(c.n - 1);
    // The streamed text is built only when the assertion fails, that is, when excecoes is set. Its
    // at(1) is the first alert's server message.
    ASSERT_FALSE(h.conv.excecoes) << "steps before " << c.n << " left alerts: " << h.conv.excecoes->at(1);
    c.antes(h.db());

    const double pos0 = h.ui.pos;
    {
        SCOPED_TRACE("Fresh");
        aplicaEConfere(h, c.n, c.fresh, {});
        c.confereFresh(h.db());
    }
    // Steps 1 to 9 each move the progress bar by one.
    EXPECT_EQ(h.ui.pos, pos0 + (c.n <= 9 ? 1 : 0));

    c.antesAgain(h.db());
    {
        SCOPED_TRACE("Again");
        aplicaEConfere(h, c.n, c.again, c.alertasAgain);
        c.confereAgain(h.db());
    }
}

// Names the instances Passo1 to Passo15. gtest needs instance names that are unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Passos, PassoFreshAgain, ::testing::ValuesIn(kPassos),
                         [](const auto& info) { return "Passo" + std::to_string(info.param.n); });

// --- the whole block -------------------------------------------------------------------------

// A run interrupted after step 15 (version not written) repeats steps 1 to 15:
// exactly the alerts of the Again columns, and the cost periods entered in
// between survive.
TEST(Passos01a15, SecondRunGivesOnlyTheAgainAlertsAndKeepsCostPeriods) {
    testdb::Harness h("passos_repetidos");
    h.applyThrough(15);
    ASSERT_FALSE(h.conv.excecoes) << h.conv.excecoes->at(1);
    auto& db = h.db();

    // The state a database created by the program reaches.
    custoSegundoLayout(db);
    EXPECT_EQ(texto(db, "select descricao from op_cadoperacao where cod_operacao = 140"), "Recusa de Pneu");
    EXPECT_EQ(conta(db, "select count(*) from op_flux_depend where temp_cola is distinct from 'N'"), 0);
    // "0000" comes from step 3, "SSSS" from step 9 and "13" from step 13.
    EXPECT_EQ(texto(db,
                    "select min_prep_manc || max_prep_manc || min_cola || max_cola || pesq_env || pesq_iner || "
                    "pesq_prot || pesq_saco || tam_lote from op_param"),
              "0000SSSS13");
    // VER_CV stays 0 after these steps, which is why the next run goes back to step 1.
    EXPECT_EQ(texto(db, "select ver_cv from op_param"), "0");

    // A cost table and a period entered between the runs, which the repeat must keep.
    db.execute("insert into op_tab_cus (cod_tab, descricao, usuario) values (1, 'TABELA', 'TESTE')");
    db.execute(
        "insert into op_cust_prod (cod_cus, data_ini, data_fim, vr_custo, usuario) "
        "values (1, '2024-01-01', '2024-12-31', 12.5, 'TESTE')");

    h.conv.aplicaPassos(1, 15);
    ASSERT_TRUE(h.conv.excecoes);
    std::vector<std::string> passos;
    // Every alert starts with its header line, every third entry, so this keeps one "Ver.
    // Atualizada: n" per alert.
    for (size_t i = 0; i < h.conv.excecoes->size(); i += 3) passos.push_back(h.conv.excecoes->at(i));
    const std::vector<std::string> esperado = {
        // step 4: the key, both triggers name COD_PROD, which the second layout lacks
        "Ver. Atualizada: 4", "Ver. Atualizada: 4", "Ver. Atualizada: 4",
        "Ver. Atualizada: 6",  // the plain CREATE of OP_CUST_PROD_BU0
        "Ver. Atualizada: 8",  // the plain CREATE of op_escare_au0
        // step 15 keeps what it made: nothing to say
    };
    EXPECT_EQ(passos, esperado);

    // Checked again after the repeat: the second layout survived step 4's failed statements and
    // step 6's alert.
    custoSegundoLayout(db);
    EXPECT_EQ(texto(db, "select cod_cus || ' ' || data_ini || ' ' || data_fim || ' ' || vr_custo from op_cust_prod"),
              "1 2024-01-01 2024-12-31 12.50");
    // The triggers replaced on the second run are still the working ones.
    EXPECT_EQ(gatilho(db, "OP_CUST_PROD_BI"), "OP_CUST_PROD 1 0 active");
    EXPECT_EQ(gatilho(db, "OP_ESCARE_AU0"), "OP_ESCARE 4 0 active");
}

// The gates: a run applies exactly the steps above the stored version; step
// 15 is gated by execSQL15 itself. "Convertendo BD!" is shown once per
// applied step.
struct CasoVersao {
    // versao is the stored version the run starts from. passosAplicados counts the steps above it,
    // up to 45: version 5 leaves 40, 14 leaves 31, 15 leaves 30.
    int versao;
    int passosAplicados;  // of 1..45
};

class PortaVersao : public ::testing::TestWithParam<CasoVersao> {};

TEST_P(PortaVersao, RunAppliesOnlyTheStepsAboveTheStoredVersion) {
    const CasoVersao c = GetParam();
    testdb::Harness h("versao_" + std::to_string(c.versao));
    h.applyThrough(c.versao);
    h.db().execute("update op_param set ver_cv = " + std::to_string(c.versao));
    // 7 differs from the 0 that step 3 writes, so a rerun of step 3 would show.
    h.db().execute("update op_param set min_cola = 7");
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    ASSERT_FALSE(h.conv.excecoes) << h.conv.excecoes->at(1);
    const size_t s0 = h.ui.statuses.size();

    h.conv.executa();

    // One "Convertendo BD!" status per applied step, counted only among this run's statuses.
    EXPECT_EQ(std::count(h.ui.statuses.begin() + s0, h.ui.statuses.end(), "Convertendo BD!"), c.passosAplicados);
    // No statement of a step at or below the stored version ran again, and the
    // steps up to 15 above it ran cleanly.
    if (h.conv.excecoes) {
        for (size_t i = 0; i < h.conv.excecoes->size(); i += 3) {
            // The step number follows the fixed header prefix. Only steps above 15 may raise
            // alerts here.
            const int n = std::stoi(h.conv.excecoes->at(i).substr(std::string("Ver. Atualizada: ").size()));
            EXPECT_GT(n, 15) << h.conv.excecoes->at(i + 1);
        }
    }
    fb::Attachment db = h.attach();
    EXPECT_EQ(texto(db, "select min_cola from op_param"), "7");  // step 3 did not run again
    EXPECT_EQ(dominio(db, "OP_PARAM", "BAIXA_ESTOQ"), "NAO_SIM_NPADRAO");
    // Only the table part of the trigger line is compared: "OP_APLIC_LIG " is 13 characters.
    EXPECT_EQ(gatilho(db, "OP_APLIC_LIG_AI0").substr(0, 13), "OP_APLIC_LIG ");
    // Whatever version the run starts from, it ends at 45.
    EXPECT_EQ(texto(db, "select ver_cv from op_param"), "45");
}

INSTANTIATE_TEST_SUITE_P(Passos, PortaVersao,
                         ::testing::Values(CasoVersao{5, 40}, CasoVersao{14, 31}, CasoVersao{15, 30}),
                         [](const auto& info) { return "Versao" + std::to_string(info.param.versao); });

// --- the catalogue entries themselves ------------------------------------------------------

TEST(Passos01a15Catalogo, StatementCountsAndProgressTicks) {
    // Statement counts per step, step 1 first. The letter codes in kPassos have these lengths.
    const std::vector<size_t> qtd = {2, 3, 7, 8, 7, 11, 1, 1, 5, 3, 1, 1, 2, 1, 9};
    for (int n = 1; n <= 15; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        // items mixes statements and driver actions. Among the first 15 steps, every driver action
        // is a progress tick and only steps 1 to 9 have one, which matches the progress check in
        // OutcomesAndCatalogue.
        const auto& itens = steps::catalogo().at(n - 1).items;
        EXPECT_EQ(steps::catalogo().at(n - 1).number, n);
        EXPECT_EQ(statements(n).size(), qtd[n - 1]);
        std::vector<size_t> ticks;
        for (size_t i = 0; i < itens.size(); ++i) {
            const auto* a = std::get_if<DriverAction>(&itens[i]);
            if (a) {
                EXPECT_EQ(a->what, Action::ProgressTick);
                ticks.push_back(i);
            }
        }
        if (n > 9) {
            EXPECT_TRUE(ticks.empty());
        } else if (n < 9) {
            EXPECT_EQ(ticks, std::vector<size_t>{itens.size() - 1});  // after the statements
        } else {
            EXPECT_EQ(ticks, std::vector<size_t>{itens.size() - 2});  // before the update of op_param
        }
    }
}

TEST(Passos01a15Catalogo, Step15StatementsAreAssembledLineByLine) {
    const auto cs = statements(15);
    ASSERT_EQ(cs.size(), 9u);
    // The first two lines of each statement. Statement 4 starts with an empty line, then the drop.
    const char* primeiras[9][2] = {
        {"CREATE OR ALTER trigger op_cobertura_ai0 for op_cobertura", "active after insert position 0"},
        {"CREATE OR ALTER trigger op_cobertura_au0 for op_cobertura", "active after update position 0"},
        {"CREATE OR ALTER trigger op_cobertura_bd0 for op_cobertura", "active before delete position 0"},
        {"", "DROP TRIGGER OP_APLIMANC_BID0;-- esta trigger não existe"},
        {"CREATE OR ALTER trigger op_aplimanc_ai0 for op_aplimanc", "active after insert position 0"},
        {"CREATE OR ALTER trigger op_aplimanc_au0 for op_aplimanc", "active after update position 0"},
        {"CREATE trigger op_aplic_lig_bd0 for op_aplic_lig", "active before delete position 0"},
        {"CREATE trigger op_aplic_lig_ai0 for op_aplic_lig", "active after insert position 0"},
        {"CREATE trigger op_aplic_lig_au0 for op_aplic_lig", "active after update position 0"},
    };
    for (size_t i = 0; i < cs.size(); ++i) {
        SCOPED_TRACE("statement " + std::to_string(i + 1));
        const std::string& s = cs[i].sql;
        // No statement of step 15 carries a guard.
        EXPECT_EQ(cs[i].guard, steps::Guard::None);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s.substr(s.size() - 2), "\r\n");  // every line ends with CR LF
        const std::string l1 = std::string(primeiras[i][0]) + "\r\n" + primeiras[i][1] + "\r\n";
        EXPECT_EQ(s.substr(0, l1.size()), l1);
        if (i == 3) {
            // The drop is the whole statement: an empty line, the drop with a trailing "--"
            // remark, and another empty line.
            EXPECT_EQ(s, "\r\nDROP TRIGGER OP_APLIMANC_BID0;-- esta trigger não existe\r\n\r\n");
            continue;
        }
        // Every trigger works only while the switch is on.
        EXPECT_NE(s.find("declare variable BaixaAutomatica char(1);\r\n"), std::string::npos);
        EXPECT_NE(s.find("select BAIXA_ESTOQ from op_param    INTO : BaixaAutomatica;\r\n"), std::string::npos);
        EXPECT_NE(s.find("if (:BaixaAutomatica='S') then\r\n"), std::string::npos);
        // The after-insert triggers are statements 1, 5 and 8 (indexes 0, 4 and 7), and only they
        // carry this remark.
        const bool insercao = i == 0 || i == 4 || i == 7;
        EXPECT_EQ(s.find("-- A BAIXA DO ESTOQUE EH REALIZADA NA TRIGGER DO MOVIMCF") != std::string::npos, insercao);
    }
}

}  // namespace
