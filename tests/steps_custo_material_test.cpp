// The two material-cost views as steps 36, 44 and 45 define them, read over
// one small set of shop-floor records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "steps/passos_36_44_45.h"
#include "tests/support/steps_check.h"

using namespace passos_check;

namespace {

// Tyres 101 to 105 (size 1, 'M1'); one cost table, 10.00 for the whole of 2020.
//  101: scraped 1234 mm with premold 11 (item PM1, KG, 0.0025/mm), covered with strip 21 (LG1, KG,
//       0.5 kg/m), bonding application of strip 22 (LG2, UN); patches in slots 1, 2 (item without
//       PRODAG_ITM), 3 and 6.
//  102: scraped with premold 12 (PM2, UN), covered without strip; patch only in slot 2.
//  103: scraped with the heavy premold 13 (PMH, KG, 99999) in 2021, nothing else: no cost entry.
//  104: scraped and covered with the heavy premold (left out of the coverage rows), bonding of strip 21
//       and of strip 23, whose item has no balance row (no row).
//  105: at reprocessing 2, scraped in 1 (1000 mm) and 2 (1500 mm), bonding of strip 21 in 2.
const char* const kDados[] = {
    "insert into op_medida (cod_medida, desc_medida, pesosaida, cod_tppneu) values (1, 'M1', 1, 1)",
    "insert into op_tab_cus (cod_tab, descricao, usuario) values (1, 'T1', 'u')",
    "insert into op_cust_prod (cod_lanc, cod_cus, data_ini, data_fim, vr_custo, usuario) values "
    "(1, 1, '2020-01-01', '2020-12-31', 10, 'u')",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('PM1', 'banda kg', 'G1', 'KG', null, 1, 'u', 900001)",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('PM2', 'banda un', 'G1', 'UN', null, 1, 'u', 900002)",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('PMH', 'banda pesada', 'G1', 'KG', null, 1, 'u', 900003)",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('LG1', 'ligacao kg', 'G3', 'KG', null, 1, 'u', 900004)",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('LG2', 'ligacao un', 'G3', 'UN', null, 1, 'u', 900005)",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('MC1', 'manchao', 'G2', 'UN', 'PX1', 1, 'u', 900006)",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('MC2', 'manchao sem', 'G2', 'UN', null, 1, 'u', 900007)",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('PX1', 'manchao agreg', 'G2', 'UN', null, 1, 'u', 900008)",
    "insert into item (coditem, descricao, grupo, unidade, prodag_itm, tab_cust, usuario, sr_recno) values "
    "('LG3', 'ligacao sem saldo', 'G3', 'KG', null, 1, 'u', 900009)",
    // The items get their balance rows from ITEM's own trigger; LG3 loses it.
    "delete from item_saldo where item = 'LG3'",
    "insert into op_premold (cod_premold, cod_prod, cod_des, cod_for, cod_medida, desc_premold, largbanda, complem, "
    "compbanda, numbanrolo, pesobanda, pesorolo) values (11, 'PM1', 1, 1, 'UN', 'PRE KG', 1, 1, 1, 1, 0.0025, 1)",
    "insert into op_premold (cod_premold, cod_prod, cod_des, cod_for, cod_medida, desc_premold, largbanda, complem, "
    "compbanda, numbanrolo, pesobanda, pesorolo) values (12, 'PM2', 1, 1, 'UN', 'PRE UN', 1, 1, 1, 1, 1, 1)",
    "insert into op_premold (cod_premold, cod_prod, cod_des, cod_for, cod_medida, desc_premold, largbanda, complem, "
    "compbanda, numbanrolo, pesobanda, pesorolo) values (13, 'PMH', 1, 1, 'UN', 'PRE PESADO', 1, 1, 1, 1, 99999, 1)",
    "insert into op_acessorios (cod_aces, desc_aces, cod_item, tipo_aces, pesometro) values (21, 'LIG KG', 'LG1', 1, "
    "0.5)",
    "insert into op_acessorios (cod_aces, desc_aces, cod_item, tipo_aces, pesometro) values (22, 'LIG UN', 'LG2', 1, "
    "0.5)",
    "insert into op_acessorios (cod_aces, desc_aces, cod_item, tipo_aces, pesometro) values (23, 'LIG SEM SALDO', "
    "'LG3', 1, 0.5)",
    "insert into op_roletadeira (cod_rolet, desc_rolet) values (1, 'R1')",
    "insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario, data, "
    "hora, nome_usuario) values (501, 101, 1, 1, 1234, 1, 11, 1, '2020-03-01', '10:00', 'x')",
    "insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario, data, "
    "hora, nome_usuario) values (502, 102, 1, 1, 1000, 1, 12, 1, '2020-03-15', '10:00', 'x')",
    "insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario, data, "
    "hora, nome_usuario) values (503, 103, 1, 1, 2000, 1, 13, 1, '2021-06-01', '10:00', 'x')",
    "insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario, data, "
    "hora, nome_usuario) values (504, 104, 1, 1, 100, 1, 13, 1, '2020-05-01', '10:00', 'x')",
    "insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario, data, "
    "hora, nome_usuario) values (505, 105, 1, 1, 1000, 1, 12, 1, '2020-06-01', '10:00', 'x')",
    "insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario, data, "
    "hora, nome_usuario) values (506, 105, 2, 1, 1500, 1, 12, 1, '2020-06-10', '10:00', 'x')",
    "insert into op_cobertura (cod_cob, cod_pneu, reprocesso, numroleta, cod_usuario, data, hora, cod_ligacao, "
    "nome_usuario, cod_raspa) values (601, 101, 1, 1, 1, '2020-03-02', '10:00', 21, 'x', 501)",
    "insert into op_cobertura (cod_cob, cod_pneu, reprocesso, numroleta, cod_usuario, data, hora, cod_ligacao, "
    "nome_usuario, cod_raspa) values (602, 102, 1, 1, 1, '2020-04-01', '10:00', null, 'x', 502)",
    "insert into op_cobertura (cod_cob, cod_pneu, reprocesso, numroleta, cod_usuario, data, hora, cod_ligacao, "
    "nome_usuario, cod_raspa) values (604, 104, 1, 1, 1, '2020-05-02', '10:00', null, 'x', 504)",
    "insert into op_aplic_lig (cod_lig, cod_pneu, reprocesso, lote1, cod_usuario, data, hora, cod_ligacao, "
    "nome_usuario) values (701, 101, 1, 1, 1, '2020-03-03', '10:00', 22, 'x')",
    "insert into op_aplic_lig (cod_lig, cod_pneu, reprocesso, lote1, cod_usuario, data, hora, cod_ligacao, "
    "nome_usuario) values (704, 104, 1, 1, 1, '2020-05-03', '10:00', 21, 'x')",
    "insert into op_aplic_lig (cod_lig, cod_pneu, reprocesso, lote1, cod_usuario, data, hora, cod_ligacao, "
    "nome_usuario) values (705, 105, 2, 1, 1, '2020-06-11', '10:00', 21, 'x')",
    "insert into op_aplic_lig (cod_lig, cod_pneu, reprocesso, lote1, cod_usuario, data, hora, cod_ligacao, "
    "nome_usuario) values (706, 104, 1, 1, 1, '2020-05-04', '10:00', 23, 'x')",
    "insert into op_aplimanc (cod_aplimanc, cod_pneu, reprocesso, cod_manc1, qtd_manc1, cod_manc2, qtd_manc2, "
    "cod_manc3, qtd_manc3, cod_manc6, qtd_manc6, cod_usuario, data, hora, nome_usuario) values "
    "(801, 101, 1, 'MC1', 1, 'MC2', 1, 'MC1', 5, 'MC1', 2, 1, '2020-07-01', '10:00', 'x')",
    "insert into op_aplimanc (cod_aplimanc, cod_pneu, reprocesso, cod_manc1, cod_manc2, qtd_manc2, cod_usuario, data, "
    "hora, nome_usuario) values (802, 102, 1, null, 'MC1', 1, 1, '2020-07-02', '10:00', 'x')",
};

// Returns a sorted copy, so row lists compare equal whatever order the views return them in.
// Duplicate rows still count: the two identical PX1 rows of tyre 101 stay two.
std::vector<std::string> ordenadas(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Rows of the item view: tyre|item|premold|description|quantity|kg|size|size description|group|period.
std::vector<std::string> porItem(fb::Attachment& db, bool reprocesso) {
    // The casts to numeric(18,4) print every number with four decimals, so 3.09 reads "3.0900" in
    // the expected strings. coalesce(data_ini, data_fim) reads "<null>" because the item view
    // selects both dates as null. The reprocesso column is added only when the caller says the
    // view has it.
    return ordenadas(linhasDe(
        db, std::string("select cod_pneu, trim(coditem), cod_premold, trim(desc_premold), cast(vr_custo as "
                        "numeric(18,4)), cast(vr_unit as numeric(18,4)), cod_medida, trim(desc_medida), trim(grupo), "
                        "coalesce(data_ini, data_fim)") +
                (reprocesso ? ", reprocesso" : "") + " from vw_custo_material_por_item"));
}

// Rows of the cost view: tyre|item|premold|unit cost|value|kg|valid from|valid to.
std::vector<std::string> porCusto(fb::Attachment& db, bool reprocesso) {
    // protab is the unit cost and vr_custo the value. For premold 11 on tyre 101 that is 10.0000 x
    // 3.09 kg = 30.9000. data_ini and data_fim come from the cost entry whose period holds the
    // record's date, so they read "<null>" when no entry matches.
    return ordenadas(linhasDe(
        db, std::string("select cod_pneu, trim(coditem), cod_premold, cast(protab as numeric(18,4)), cast(vr_custo as "
                        "numeric(18,4)), cast(vr_unit as numeric(18,4)), data_ini, data_fim") +
                (reprocesso ? ", reprocesso" : "") + " from vw_custo_material_por_custo"));
}

// Builds the database up to step 35, then runs 36 to 38, so the step-36 views exist before any
// record goes in. The loop below moves the same database on to 44 and then 45, reading both views
// again after each.
TEST(CustoMaterial, ViewsPerVersion) {
    testdb::Harness h("steps_cost_views");
    h.applyThrough(35);
    auto& db = h.db();
    h.conv.aplicaPassos(36, 38);
    // The alert text is streamed only when the assertion fails.
    ASSERT_FALSE(h.conv.excecoes) << alertas(h);

    semChavesEstrangeiras(db, {"OP_CADPNEU", "ITEM", "ITEM_SALDO", "OP_PREMOLD", "OP_ACESSORIOS", "OP_RASPA",
                               "OP_COBERTURA", "OP_APLIC_LIG", "OP_APLIMANC", "OP_MEDIDA"});
    insereCarcaca(db, 101, 1, 1);
    insereCarcaca(db, 102, 1, 1);
    insereCarcaca(db, 103, 1, 1);
    insereCarcaca(db, 104, 1, 1);
    // Tyre 105 is the only one made with 2 as second argument, matching its records at
    // reprocessing 2.
    insereCarcaca(db, 105, 2, 1);
    for (const char* s : kDados) {
        // Each insert is traced by its own text. ASSERT stops the test at the first insert that
        // throws, so the views are never checked on a half-loaded set.
        SCOPED_TRACE(s);
        ASSERT_NO_THROW(db.execute(s));
    }

    // P fills the size code and size description that sit between kg and group in every item row.
    // V is the period of the single cost entry, which every cost row dated in 2020 picks up.
    const std::string P = "|1|M1|";  // size of every tyre
    const std::string V = "|2020-01-01|2020-12-31";
    // Entries must stay in ascending step order, because the loop only applies steps not yet run.
    // Worked numbers in the rows: premold 11 on tyre 101 gives round(1234 x 0.0025, 2) = 3.09 kg.
    // Strip 21 on the 1000 and 1500 mm scrapings of 105 gives 0.5 and 0.75. The heavy premold on
    // 103 gives 2000 x 99999 = 199998000, which is absent from the step-36 rows and, for 104, from
    // the coverage rows. Every patch row reads 1.0000, even slot 3 with quantity 5.
    struct Versao {
        int passo;  // the view definition in force
        std::vector<std::string> item, custo;
    } versoes[] = {
        {36,
         {"101|PM1|11|PRE KG|3.0900|3.0900" + P + "G1|<null>",  // premold: round(1234 x 0.0025, 2)
          "101|LG1|21|LIG KG|0.6200|0.6200" + P + "G3|<null>",  // strip: round(1234 x 0.5 / 1000, 2)
          "101|LG2|22|LIG UN|0.0000|0.0000" + P + "G3|<null>",  // bonding in units: 1/1000
          "101|PX1|0||1.0000|0.0000" + P + "G2|<null>", "101|PX1|0||1.0000|0.0000" + P + "G2|<null>",
          "102|PM2|12|PRE UN|1.0000|0.0000" + P + "G1|<null>", "102|PX1|0||1.0000|0.0000" + P + "G2|<null>",
          "104|LG1|21|LIG KG|0.0500|0.0500" + P + "G3|<null>",
          "105|LG1|21|LIG KG|0.5000|0.5000" + P + "G3|<null>",  // bonding against both scrapings
          "105|LG1|21|LIG KG|0.7500|0.7500" + P + "G3|<null>"},
         {"101|PM1|11|10.0000|30.9000|3.0900" + V, "101|LG1|21|10.0000|6.2000|0.6200" + V,
          "101|LG2|22|10.0000|0.0100|0.0000" + V, "101|PX1|0|10.0000|10.0000|0.0000" + V,
          "101|PX1|0|10.0000|10.0000|0.0000" + V, "102|PM2|12|10.0000|10.0000|0.0000" + V,
          "102|PX1|0|10.0000|10.0000|0.0000" + V, "104|LG1|21|10.0000|0.5000|0.0500" + V,
          "105|LG1|21|10.0000|5.0000|0.5000" + V, "105|LG1|21|10.0000|7.5000|0.7500" + V}},
        {44,
         {"101|PM1|11|PRE KG|3.0900|3.0900" + P + "G1|<null>", "101|LG1|21|LIG KG|0.6200|0.6200" + P + "G3|<null>",
          "101|LG2|22|LIG UN|0.0000|0.0000" + P + "G3|<null>", "101|PX1|0|MANCHAO|1.0000|0.0000" + P + "G2|<null>",
          "101|PX1|0|MANCHAO|1.0000|0.0000" + P + "G2|<null>", "102|PM2|12|PRE UN|1.0000|0.0000" + P + "G1|<null>",
          "102|PM2|12|PRE UN|1.0000|0.0000" + P + "G1|<null>",  // covered, no bonding: also kind 5
          "102|PX1|0|MANCHAO|1.0000|0.0000" + P + "G2|<null>",
          "103|PMH|13|PRE PESADO|199998000.0000|199998000.0000" + P + "G1|<null>",  // scraped only
          "104|LG1|21|LIG KG|0.0500|0.0500" + P + "G3|<null>", "105|LG1|21|LIG KG|0.5000|0.5000" + P + "G3|<null>",
          "105|LG1|21|LIG KG|0.7500|0.7500" + P + "G3|<null>",
          "105|PM2|12|PRE UN|1.0000|0.0000" + P + "G1|<null>",  // bonded, not covered: kind 5 per scraping
          "105|PM2|12|PRE UN|1.0000|0.0000" + P + "G1|<null>"},
         {"101|PM1|11|10.0000|30.9000|3.0900" + V, "101|LG1|21|10.0000|6.2000|0.6200" + V,
          "101|LG2|22|10.0000|0.0100|0.0000" + V, "101|PX1|0|10.0000|10.0000|0.0000" + V,
          "101|PX1|0|10.0000|10.0000|0.0000" + V, "102|PM2|12|10.0000|10.0000|0.0000" + V,
          "102|PM2|12|10.0000|10.0000|0.0000" + V, "102|PX1|0|10.0000|10.0000|0.0000" + V,
          "103|PMH|13|<null>|<null>|199998000.0000|<null>|<null>",  // no cost entry in 2021
          "104|LG1|21|10.0000|0.5000|0.0500" + V, "105|LG1|21|10.0000|5.0000|0.5000" + V,
          "105|LG1|21|10.0000|7.5000|0.7500" + V, "105|PM2|12|10.0000|10.0000|0.0000" + V,
          "105|PM2|12|10.0000|10.0000|0.0000" + V}},
        {45,
         {"101|PM1|11|PRE KG|3.0900|3.0900" + P + "G1|<null>|1", "101|LG1|21|LIG KG|0.6200|0.6200" + P + "G3|<null>|1",
          "101|LG2|22|LIG UN|0.0000|0.0000" + P + "G3|<null>|1", "101|PX1|0|MANCHAO|1.0000|0.0000" + P + "G2|<null>|1",
          "101|PX1|0|MANCHAO|1.0000|0.0000" + P + "G2|<null>|1",
          "101|PX1|0|MANCHAO|1.0000|0.0000" + P + "G2|<null>|1",  // slot 6
          "102|PM2|12|PRE UN|1.0000|0.0000" + P + "G1|<null>|1", "102|PX1|0|MANCHAO|1.0000|0.0000" + P + "G2|<null>|1",
          "103|PMH|13|PRE PESADO|199998000.0000|199998000.0000" + P + "G1|<null>|1",
          "104|LG1|21|LIG KG|0.0500|0.0500" + P + "G3|<null>|1",
          "105|LG1|21|LIG KG|0.7500|0.7500" + P + "G3|<null>|2"},  // only the scraping of reprocessing 2
         {"101|PM1|11|10.0000|30.9000|3.0900" + V + "|1", "101|LG1|21|10.0000|6.2000|0.6200" + V + "|1",
          "101|LG2|22|10.0000|0.0100|0.0000" + V + "|1", "101|PX1|0|10.0000|10.0000|0.0000" + V + "|1",
          "101|PX1|0|10.0000|10.0000|0.0000" + V + "|1", "101|PX1|0|10.0000|10.0000|0.0000" + V + "|1",
          "102|PM2|12|10.0000|10.0000|0.0000" + V + "|1", "102|PX1|0|10.0000|10.0000|0.0000" + V + "|1",
          "103|PMH|13|<null>|<null>|199998000.0000|<null>|<null>|1", "104|LG1|21|10.0000|0.5000|0.0500" + V + "|1",
          "105|LG1|21|10.0000|7.5000|0.7500" + V + "|2"}},
    };
    // Steps up to 38 are already applied, so the step-36 entry runs nothing. The 44 entry applies
    // 39 to 44, and the 45 entry applies only 45.
    int aplicado = 38;
    for (auto& v : versoes) {
        SCOPED_TRACE("views of step " + std::to_string(v.passo));
        // Between versions the expected rows change this way. From 44, a scraping lacking coverage
        // or bonding also yields a premold row: 102 (covered, no bonding), 103 (scraped only) and
        // 105 (bonded, not covered, once per scraping). From 45 that row needs both to be missing,
        // so only 103 keeps it. Step 45 also pairs a bonding with the scraping of its own
        // reprocessing, which leaves 105 a single strip row of 0.75. It also adds patch slot 6,
        // which gives tyre 101 a third PX1 row.
        if (v.passo > aplicado) {
            h.conv.aplicaPassos(aplicado + 1, v.passo);
            aplicado = v.passo;
        }
        // Each version's steps must apply without exceptions before its views are read.
        ASSERT_FALSE(h.conv.excecoes) << alertas(h);
        // The reprocesso column is requested only once step 45 is in force; earlier views lack it,
        // and selecting it there would be an SQL error.
        EXPECT_EQ(porItem(db, v.passo >= 45), ordenadas(v.item));
        // From 44 on, the cost rows of 103 have null unit cost, value and dates but a filled kg
        // column. Its only scraping is in 2021, while the single cost entry covers 2020.
        EXPECT_EQ(porCusto(db, v.passo >= 45), ordenadas(v.custo));
    }
}

// What tells the three definitions apart, in the texts themselves.
TEST(CustoMaterial, DefinitionTexts) {
    // Each of these steps must hold exactly two items, the item view first and then the cost view.
    // std::get throws if either item is not a Statement, which fails the test.
    const auto v44 = steps::ExecSqlConverte44();
    const auto v45 = steps::ExecSqlConverte45();
    ASSERT_EQ(v44.size(), 2u);
    ASSERT_EQ(v45.size(), 2u);
    // Indexed [version][view]. Version 0 is step 36, 1 is 44 and 2 is 45; view 0 is the item view
    // and 1 the cost view.
    const std::string textos[3][2] = {
        {steps::sqlConverte36_1(), steps::sqlConverte36_2()},
        {std::get<steps::Statement>(v44[0]).sql, std::get<steps::Statement>(v44[1]).sql},
        {std::get<steps::Statement>(v45[0]).sql, std::get<steps::Statement>(v45[1]).sql},
    };
    // Each fragment marks where it must appear and also where it must not. A false entry fails if
    // the text is found in that definition.
    struct Trecho {
        const char* texto;
        bool em[3][2];  // present in 36, 44, 45 x item view, cost view
    } trechos[] = {
        {"create view vw_custo_material_por_item", {{1, 0}, {0, 0}, {0, 0}}},
        {"create view vw_custo_material_por_custo", {{0, 1}, {0, 0}, {0, 0}}},
        {"alter view vw_custo_material_por_item", {{0, 0}, {1, 0}, {1, 0}}},
        {"alter view vw_custo_material_por_custo", {{0, 0}, {0, 1}, {0, 1}}},
        {"(a.cod_pneu is null) or (c.cod_pneu is null)", {{0, 0}, {1, 1}, {0, 0}}},
        {"(a.cod_pneu is null) and (c.cod_pneu is null)", {{0, 0}, {0, 0}, {1, 1}}},
        {"'MANCHAO'", {{0, 0}, {1, 1}, {1, 1}}},
        {"and r.REPROCESSO = c.REPROCESSO", {{0, 0}, {0, 0}, {1, 1}}},
        {"where cod_manc5 is not null", {{1, 1}, {1, 1}, {1, 1}}},
        {"where cod_manc6 is not null", {{0, 0}, {0, 0}, {1, 1}}},
        {"where cod_manc9 is not null", {{0, 0}, {0, 0}, {1, 1}}},
        {"PP.Reprocesso", {{0, 0}, {0, 0}, {1, 1}}},
        {"left join op_cust_prod ci on ci.COD_CUS=i.TAB_CUST and (DATA BETWEEN ci.data_ini and data_FIM)",
         {{0, 1}, {0, 1}, {0, 1}}},
        {"null data_ini, null data_fim", {{1, 0}, {1, 0}, {1, 0}}},
        {"vr_custo protab", {{0, 1}, {0, 1}, {0, 1}}},
        {"inner join item i on trim(coditem) = trim(cod_prod)", {{1, 1}, {1, 1}, {1, 1}}},
        {"INNER JOIN item i1 ON cod_manc1=i1.coditem AND prodag_itm IS NOT NULL", {{1, 1}, {1, 1}, {1, 1}}},
        {"where pesobanda<99999", {{1, 1}, {1, 1}, {1, 1}}},
    };
    // Every fragment is checked against all six texts. std::string::find is case- and
    // spacing-sensitive, so fragments such as "PP.Reprocesso" or "DATA BETWEEN ... data_FIM" must
    // match the definitions' own spelling exactly.
    for (const auto& t : trechos)
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 2; ++k) {
                // The trace prints the version as index 0 to 2, not as the step number.
                SCOPED_TRACE(std::string(t.texto) + " in version " + std::to_string(v) + " view " + std::to_string(k));
                // The presence flags are written as 0 and 1, which convert to false and true for
                // this comparison.
                EXPECT_EQ(textos[v][k].find(t.texto) != std::string::npos, t.em[v][k]);
            }
}

}  // namespace
