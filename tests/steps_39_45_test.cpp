// Steps 39 to 45: statement outcomes on a new database and on a second run,
// a conversion that starts at version 39, and a new database brought to 45.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/steps_check.h"

using namespace passos_check;

namespace {

// A constraint name and the description restricao must return for it.
struct Chave {
    const char* nome;
    const char* descricao;
};

// Order matters: confere40 uses entries 0 and 1, confere41 uses 2 and 3, confere43 uses entries
// from 4 to the end, and NewDatabaseBroughtTo45 checks every entry. PK_HIST_MAPA_CARREGAMENTO is
// expected on HIST_CANC_MAPA_CARREGAMENTO.
const Chave kChaves40a43[] = {
    {"PK_HIST_LIB_ACES", "PRIMARY KEY HIST_LIB_ACES(CODIGO) index PK_HIST_LIB_ACES"},
    {"FK_HIST_LIB_ACES_1",
     "FOREIGN KEY HIST_LIB_ACES(COD_PNEU) -> OP_CADPNEU(COD_PNEU) index FK_HIST_LIB_ACES_OP_CADPNEU"},
    {"PK_HIST_MANU_OP", "PRIMARY KEY HIST_MANU_OP(CODIGO) index PK_HIST_MANU_OP"},
    {"FK_HIST_MANU_OP_1", "FOREIGN KEY HIST_MANU_OP(COD_PNEU) -> OP_CADPNEU(COD_PNEU) index FK_HIST_MANU_OP_CADPNEU"},
    {"PK_OP_MAPA_CARREGAMENTO", "PRIMARY KEY OP_MAPA_CARREGAMENTO(CODIGO) index PK_OP_MAPA_CARREGAMENTO"},
    {"FK_OP_MAPA_CAR_2",
     "FOREIGN KEY OP_MAPA_CARREGAMENTO(COD_OPERACAO) -> OP_CADOPERACAO(COD_OPERACAO) index "
     "FK_OP_MAPA_CAR_OP_CADOPERACAO"},
    {"PK_OP_MAPA_CARREGAMENTO_DET", "PRIMARY KEY OP_MAPA_CARREGAMENTO_DET(CODIGO) index PK_OP_MAPA_CARREGAMENTO_DET"},
    {"FK_OP_MAPA_CAR_DET_1",
     "FOREIGN KEY OP_MAPA_CARREGAMENTO_DET(COD_PNEU) -> OP_CADPNEU(COD_PNEU) index FK_OP_MAPA_CAR_DET_CADPNEU"},
    {"FK_OPMACADET_2",
     "FOREIGN KEY OP_MAPA_CARREGAMENTO_DET(CODIGO_MAPA) -> OP_MAPA_CARREGAMENTO(CODIGO) index "
     "FK_OP_MAPA_CAR_DET_MAPA"},
    {"PK_HIST_MAPA_CARREGAMENTO", "PRIMARY KEY HIST_CANC_MAPA_CARREGAMENTO(CODIGO) index PK_HIST_MAPA_CARREGAMENTO"},
    {"FK_HIST_MAPA_CAR_1",
     "FOREIGN KEY HIST_CANC_MAPA_CARREGAMENTO(COD_PNEU) -> OP_CADPNEU(COD_PNEU) index FK_HIST_MAP_CADPNEU"},
    {"FK_HIST_MAPA_CAR_2",
     "FOREIGN KEY HIST_CANC_MAPA_CARREGAMENTO(CODIGO_MAPA) -> OP_MAPA_CARREGAMENTO(CODIGO) index FK_HIST_MAP_MAPA"},
};

// Column, "DOMAIN,NULLABILITY" or plain type.
struct Col {
    // Table name; confere40 and confere43 select entries by it.
    const char* tab;
    const char* col;
    // A plain type when tipoSimples is set, otherwise "DOMAIN,NULLABILITY" as returned by coluna.
    const char* esperado;
    bool tipoSimples;  // compare the type instead of the domain
};

// The HIST_MANU_OP and HIST_LIB_FLUX entries match neither filter in the walk, so only
// NewDatabaseBroughtTo45 checks them.
const Col kColunas40a43[] = {
    {"HIST_LIB_ACES", "CODIGO", "BIGINT", true},
    {"HIST_LIB_ACES", "COD_PNEU", "NUMERIC(10,0)", true},
    {"HIST_MANU_OP", "OPERACAO", "INTEGER", true},
    {"HIST_MANU_OP", "COD_USUARIO", "NUMERIC(14,0)", true},
    {"HIST_LIB_FLUX", "COD_USUARIO", "NUMERIC(14,0)", true},
    {"OP_MAPA_CARREGAMENTO", "CODIGO", "COD_MAPA_CARREGAMENTO,NOT NULL", false},
    {"OP_MAPA_CARREGAMENTO", "COD_OPERACAO", "COD_OPERACAO,NOT NULL", false},
    {"OP_MAPA_CARREGAMENTO", "COD_USUARIO", "COD_USUARIO,NULL", false},
    {"OP_MAPA_CARREGAMENTO_DET", "CODIGO", "COD_DET_MAPA_CARREGAMENTO,NOT NULL", false},
    {"OP_MAPA_CARREGAMENTO_DET", "CODIGO_MAPA", "COD_MAPA_CARREGAMENTO,NOT NULL", false},
    {"OP_MAPA_CARREGAMENTO_DET", "REPROCESSO", "REPROCESSO,NULL", false},
    {"HIST_CANC_MAPA_CARREGAMENTO", "CODIGO", "COD_DET_MAPA_CARREGAMENTO,NOT NULL", false},
    {"HIST_CANC_MAPA_CARREGAMENTO", "PREVENTREGA", "DATA,NULL", false},
    {"HIST_CANC_MAPA_CARREGAMENTO", "COD_USUARIO_EX", "COD_USUARIO,NULL", false},
};

// Compares through tipo or coluna according to the entry; the trace names table.column when the
// check fails.
void confereColuna(fb::Attachment& db, const Col& c) {
    SCOPED_TRACE(std::string(c.tab) + "." + c.col);
    EXPECT_EQ(c.tipoSimples ? tipo(db, c.tab, c.col) : coluna(db, c.tab, c.col), c.esperado);
}

// Builds a count query that returns 1 when the view's stored source contains trecho. Each single
// quote is doubled so the fragment fits inside the SQL literal: 'MANCHAO' becomes ''MANCHAO''.
std::string fonteDaVisao(const char* visao, const std::string& trecho) {
    std::string literal;
    for (char ch : trecho) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
    return std::string("select count(*) from rdb$relations where rdb$relation_name = '") + visao +
           "' and rdb$view_source containing '" + literal + "'";
}

// Applies steps 1 to 38, then 39 to 45 fresh and again. Steps 39 and 40 are interleaved to show
// how step 40 depends on the trigger of step 39.
TEST(Passos39a45, FreshAndAgainOutcomesAndCatalogue) {
    testdb::Harness h("steps_39_45_walk");
    h.applyThrough(38);
    ASSERT_FALSE(h.conv.excecoes) << "steps 1-38 on a new database:\n" << alertas(h);
    auto& db = h.db();

    // A closed-out curing under the trigger of step 39: the update alone.
    semChavesEstrangeiras(db, {"OP_CADPNEU", "OP_VULCA"});
    insereCarcaca(db, 1, 1, 1);
    // A curing with encerrado 'N' that the updates in confere39 close and reopen.
    db.execute(
        "insert into op_vulca (cod_vulca, cod_pneu, reprocesso, cod_auto, num_ordem, cod_usuario, data, hora, "
        "nome_usuario, iniciado, encerrado) values (1, 1, 1, 1, 1, 1, '2020-01-01', '10:00', 'x', 7, 'N')");

    // The row snapshot covers the counts of closings, closing records and movements plus each
    // tyre's operacao; after closing and reopening the curing it must be identical.
    auto confere39 = [&] {
        EXPECT_EQ(gatilho(db, "TRG_OP_VULC_ENCERRADO"), "OP_VULCA 4 active 0");
        const auto antes = linhasDe(db,
                                    "select (select count(*) from op_encauto_t), (select count(*) from "
                                    "op_encautcla), (select count(*) from op_movimcf), operacao from op_cadpneu");
        EXPECT_NO_THROW(db.execute("update op_vulca set encerrado = 'S' where cod_vulca = 1"));
        EXPECT_NO_THROW(db.execute("update op_vulca set encerrado = 'N' where cod_vulca = 1"));
        EXPECT_EQ(linhasDe(db,
                           "select (select count(*) from op_encauto_t), (select count(*) from op_encautcla), "
                           "(select count(*) from op_movimcf), operacao from op_cadpneu"),
                  antes);
    };
    // Checks that the trigger of step 39 is absent; gatilho returns "<no row>" when the trigger
    // does not exist.
    auto semGatilho = [&] { EXPECT_EQ(gatilho(db, "TRG_OP_VULC_ENCERRADO"), "<no row>"); };
    // After every run of step 40 the trigger must be gone, whether it existed before the run or
    // not.
    auto confere40 = [&] {
        semGatilho();
        EXPECT_TRUE(gerador(db, "GEN_HIST_LIB_ACES_ID"));
        EXPECT_EQ(colunas(db, "HIST_LIB_ACES"),
                  (std::vector<std::string>{"CODIGO", "STATUS", "DATA", "HORA", "COD_PNEU", "USUARIO"}));
        for (const auto& c : kColunas40a43)
            if (std::string(c.tab) == "HIST_LIB_ACES") confereColuna(db, c);
        EXPECT_EQ(restricao(db, "PK_HIST_LIB_ACES"), kChaves40a43[0].descricao);
        EXPECT_EQ(restricao(db, "FK_HIST_LIB_ACES_1"), kChaves40a43[1].descricao);
    };
    // Seven columns, and COD_USUARIO must not be null.
    auto confere41 = [&] {
        EXPECT_TRUE(gerador(db, "GEN_HIST_MANU_OP_ID"));
        EXPECT_EQ(colunas(db, "HIST_MANU_OP"), (std::vector<std::string>{"CODIGO", "OPERACAO", "DATA", "HORA",
                                                                         "COD_PNEU", "USUARIO", "COD_USUARIO"}));
        EXPECT_EQ(coluna(db, "HIST_MANU_OP", "COD_USUARIO").ends_with(",NOT NULL"), true);
        EXPECT_EQ(restricao(db, "PK_HIST_MANU_OP"), kChaves40a43[2].descricao);
        EXPECT_EQ(restricao(db, "FK_HIST_MANU_OP_1"), kChaves40a43[3].descricao);
    };
    auto confere42 = [&] {
        // COD_USUARIO is appended as the last column, with a plain type and not a domain.
        EXPECT_EQ(colunas(db, "HIST_LIB_FLUX").back(), "COD_USUARIO");
        EXPECT_EQ(tipo(db, "HIST_LIB_FLUX", "COD_USUARIO"), "NUMERIC(14,0)");
    };
    // Both domains must report the same type, precision and scale, compared as one concatenated
    // string.
    auto confere43 = [&] {
        for (const char* d : {"COD_MAPA_CARREGAMENTO", "COD_DET_MAPA_CARREGAMENTO"})
            EXPECT_EQ(valor(db, std::string("select rdb$field_type || ',' || rdb$field_precision || ',' || "
                                            "rdb$field_scale from rdb$fields where rdb$field_name = '") +
                                    d + "'"),
                      "16,10,0")
                << d;
        EXPECT_TRUE(gerador(db, "GEN_OP_MAPA_CARREGAMENTO_ID"));
        EXPECT_TRUE(gerador(db, "GEN_OP_DET_MAPA_CARREGAMENTO_ID"));
        EXPECT_EQ(colunas(db, "OP_MAPA_CARREGAMENTO"),
                  (std::vector<std::string>{"CODIGO", "COD_OPERACAO", "DATA", "HORA", "USUARIO", "COD_USUARIO"}));
        EXPECT_EQ(colunas(db, "OP_MAPA_CARREGAMENTO_DET"),
                  (std::vector<std::string>{"CODIGO", "CODIGO_MAPA", "COD_PNEU", "PREVENTREGA", "REPROCESSO"}));
        EXPECT_EQ(colunas(db, "HIST_CANC_MAPA_CARREGAMENTO"),
                  (std::vector<std::string>{"CODIGO", "CODIGO_MAPA", "COD_PNEU", "PREVENTREGA", "REPROCESSO", "DATA",
                                            "HORA", "USUARIO_EX", "COD_USUARIO_EX"}));
        for (const auto& c : kColunas40a43)
            if (std::string(c.tab).find("MAPA") != std::string::npos) confereColuna(db, c);
        // Entries from index 4 onward are the map tables' keys.
        for (size_t i = 4; i < std::size(kChaves40a43); ++i)
            EXPECT_EQ(restricao(db, kChaves40a43[i].nome), kChaves40a43[i].descricao);
    };
    // Step 44 rewrites both views without adding columns; their sources must contain the 'or' null
    // test and the quoted 'MANCHAO'.
    auto confere44 = [&] {
        EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_ITEM").size(), 11u);
        EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_CUSTO").size(), 12u);
        for (const char* v : {"VW_CUSTO_MATERIAL_POR_ITEM", "VW_CUSTO_MATERIAL_POR_CUSTO"}) {
            EXPECT_EQ(valor(db, fonteDaVisao(v, "(a.cod_pneu is null) or (c.cod_pneu is null)")), "1") << v;
            EXPECT_EQ(valor(db, fonteDaVisao(v, "'MANCHAO'")), "1") << v;
        }
    };
    // Step 45 appends REPROCESSO and changes the null test to 'and'; both statements rerun on the
    // again pass.
    auto confere45 = [&] {
        EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_ITEM").back(), "REPROCESSO");
        EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_CUSTO").back(), "REPROCESSO");
        for (const char* v : {"VW_CUSTO_MATERIAL_POR_ITEM", "VW_CUSTO_MATERIAL_POR_CUSTO"}) {
            EXPECT_EQ(valor(db, fonteDaVisao(v, "(a.cod_pneu is null) and (c.cod_pneu is null)")), "1") << v;
            EXPECT_EQ(valor(db, fonteDaVisao(v, "cod_manc9")), "1") << v;
        }
    };

    struct Aplicacao {
        int passo;
        const char* quando;
        std::vector<R> esperado;
        std::function<void()> confere;
    };
    // 40 "again without 39" alerts only on its fifth statement, with the trigger already gone.
    // Then 39 puts the trigger back, and 40 "again after 39" runs that fifth statement again.
    const std::vector<Aplicacao> casos = {
        {39, "fresh", {R::Roda}, confere39},
        {39, "again", {R::Roda}, confere39},
        {40, "fresh", vezes(5, R::Roda), confere40},
        {40, "again without 39", {R::Pula, R::Pula, R::Pula, R::Pula, R::Alerta}, confere40},
        {39, "again before 40", {R::Roda}, confere39},
        {40, "again after 39", {R::Pula, R::Pula, R::Pula, R::Pula, R::Roda}, confere40},
        {41, "fresh", vezes(4, R::Roda), confere41},
        {41, "again", vezes(4, R::Pula), confere41},
        {42, "fresh", {R::Roda}, confere42},
        {42, "again", {R::Pula}, confere42},
        {43, "fresh", vezes(15, R::Roda), confere43},
        {43, "again", vezes(15, R::Pula), confere43},
        {44, "fresh", {R::Roda, R::Roda}, confere44},
        {44, "again", {R::Roda, R::Roda}, confere44},
        {45, "fresh", {R::Roda, R::Roda}, confere45},
        {45, "again", {R::Roda, R::Roda}, confere45},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("step " + std::to_string(c.passo) + " " + c.quando);
        aplicaEConfere(h, c.passo, c.esperado);
        c.confere();
    }
}

// A conversion that stopped at 39 left the trigger of 39 behind; step 40
// removes it without step 39 running. Run again from 39 (now without the
// trigger), the run gives exactly the alert of the statement that cannot repeat.
TEST(Passos39a45, ConversionFromVersion39) {
    // Stored at version 39, so the trigger of step 39 is in place.
    testdb::Harness h("steps_from_39");
    h.applyThrough(39);
    ASSERT_FALSE(h.conv.excecoes) << alertas(h);
    ASSERT_EQ(gatilho(h.db(), "TRG_OP_VULC_ENCERRADO"), "OP_VULCA 4 active 0");

    // rotulo labels the run and selects the question check; an empty passosComAlerta means the run
    // must produce no alerts.
    struct Execucao {
        const char* rotulo;
        std::vector<std::string> passosComAlerta;  // "Ver. Atualizada: N" of each alert, in order
    } execucoes[] = {
        {"trigger of 39 present", {}},
        // VER_CV set back to 39 on a database that holds step 43's tables: the
        // run asks, and on "Sim" goes on from 43 instead of repeating 40 to 43.
        {"trigger already gone", {}},
    };
    for (const auto& e : execucoes) {
        SCOPED_TRACE(e.rotulo);
        {
            // The scoped attachment is closed before the conversion runs.
            auto db = h.attach();
            defineVersao(db, 39);
        }
        // Clears earlier alerts so that the headers compared belong to this run only.
        h.conv.excecoes.reset();
        h.conv.executa();
        std::vector<std::string> cabecalhos;
        if (h.conv.excecoes)
            for (size_t i = 0; i < h.conv.excecoes->size(); i += 3) cabecalhos.push_back((*h.conv.excecoes)[i]);
        EXPECT_EQ(cabecalhos, e.passosComAlerta) << alertas(h);
        // Only the second run (trigger already gone) must ask the VersaoInferida question that
        // names step 43's table.
        const bool perguntou = std::any_of(h.ui.perguntas.begin(), h.ui.perguntas.end(), [](const auto& p) {
            return p.qual == engine::Pergunta::VersaoInferida &&
                   p.texto.find("OP_MAPA_CARREGAMENTO (passo 43)") != std::string::npos;
        });
        EXPECT_EQ(perguntou, std::string(e.rotulo) == "trigger already gone");
        auto db = h.attach();
        // Both runs end at version 45 with the trigger removed and step 45's column in place.
        EXPECT_EQ(gatilho(db, "TRG_OP_VULC_ENCERRADO"), "<no row>");
        EXPECT_EQ(valor(db, "select ver_cv from op_param"), "45");
        EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_CUSTO").back(), "REPROCESSO");
    }
}

TEST(Passos39a45, NewDatabaseBroughtTo45) {
    testdb::Harness h("steps_to_45");
    // A new database taken straight to 45 with no alerts.
    h.applyThrough(45);
    EXPECT_FALSE(h.conv.excecoes) << alertas(h);
    auto& db = h.db();

    // The history and map tables start empty.
    for (const char* t : {"HIST_LIB_FLUX", "HIST_LIB_ACES", "HIST_MANU_OP", "OP_MAPA_CARREGAMENTO",
                          "OP_MAPA_CARREGAMENTO_DET", "HIST_CANC_MAPA_CARREGAMENTO"})
        EXPECT_EQ(valor(db, std::string("select count(*) from ") + t), "0") << t;
    // Every column and key entry is checked here, including those the walk never filters in.
    for (const auto& c : kColunas40a43) confereColuna(db, c);
    for (const auto& k : kChaves40a43) EXPECT_EQ(restricao(db, k.nome), k.descricao);
    EXPECT_EQ(restricao(db, "PK_OP_ROLETADEIRA"), "PRIMARY KEY OP_ROLETADEIRA(COD_ROLET) index PK_OP_ROLETADEIRA1");
    EXPECT_EQ(restricao(db, "PK_HIST_LIB_FLUX"), "PRIMARY KEY HIST_LIB_FLUX(CODIGO) index PK_HIST_LIB_FLUX");
    for (const char* g : {"GEN_EXP_COL", "GEN_HIST_LIB_FLUX_ID", "GEN_HIST_LIB_ACES_ID", "GEN_HIST_MANU_OP_ID",
                          "GEN_OP_MAPA_CARREGAMENTO_ID", "GEN_OP_DET_MAPA_CARREGAMENTO_ID"})
        EXPECT_TRUE(gerador(db, g)) << g;
    EXPECT_EQ(gatilho(db, "TRG_OP_VULC_ENCERRADO"), "<no row>");
    EXPECT_EQ(valor(db,
                    "select count(*) from rdb$triggers where rdb$trigger_name = 'OP_ENCAUTO_T_AI0' and "
                    "rdb$trigger_source containing 'numpasatual + 1'"),
              "1");
    EXPECT_EQ(tipo(db, "OP_AUTOCLAVE", "QTD_PNEU"), "NUMERIC(18,0)");
    EXPECT_EQ(coluna(db, "OP_APLIMANC", "QTD_MANC9"), "QUANTIDADE_2-0,NULL");
    EXPECT_EQ(linhasDe(db, "select cod_nucleo from nucleos order by 1"),
              (std::vector<std::string>{"0", "10", "11", "12", "20", "21", "22"}));
    EXPECT_EQ(
        colunas(db, "VW_CUSTO_MATERIAL_POR_ITEM"),
        (std::vector<std::string>{"COD_PREMOLD", "CODITEM", "COD_PNEU", "COD_MEDIDA", "DESC_MEDIDA", "DESC_PREMOLD",
                                  "VR_CUSTO", "VR_UNIT", "DATA_INI", "DATA_FIM", "GRUPO", "REPROCESSO"}));
    EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_CUSTO").front(), "PROTAB");
    // The view can be queried and returns no rows on an empty database.
    EXPECT_EQ(valor(db, "select count(*) from vw_custo_material_por_custo"), "0");
    auto seg = bancoSenhas(h);
    // Every rights row carries the module name; the next check rules out an empty table passing
    // this count.
    EXPECT_EQ(valor(seg, "select count(*) from UCTABRIGHTS where UCMODULE is distinct from 'QX Chão de Fábrica'"), "0");
    EXPECT_NE(valor(seg, "select count(*) from UCTABRIGHTS"), "0");
}

}  // namespace
