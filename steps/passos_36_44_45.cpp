// The material-cost views. Both read the same list of consumptions per tyre
// (premold treads, bonding strips, patches); the cost view values each one
// with the cost entry valid on the operation's date.
#include "steps/passos_36_44_45.h"

namespace steps {

namespace {

enum class Visao { PorItem, PorCusto };

// The consumption list X, as each version of the views reads it. Its first
// select names the columns.
std::string consumos(int versao) {
    // 1: premold tread of a coverage, through the coverage's own scraping.
    std::string s =
        " select P.cod_premold, C.COD_PNEU, C.DATA, P.COD_PROD, R.perimetro, P.pesobanda, P.DESC_PREMOLD, 1 tipo\r"
        "   FROM OP_COBERTURA C\r"
        "   INNER JOIN op_raspa R ON R.cod_pneu=C.cod_pneu and c.cod_raspa = r.cod_raspa\r"
        "   INNER JOIN OP_PREMOLD P  ON R.COD_PREMOLD=P.cod_premold\r"
        "  where pesobanda<99999\r";
    // 5: premold tread of a scraped tyre that the coverage and bonding
    // records do not account for.
    if (versao >= 44) {
        s += " UNION ALL\r"
             " select P.cod_premold, R.COD_PNEU, R.DATA, P.COD_PROD, R.perimetro, P.pesobanda, P.DESC_PREMOLD, 5\r"
             "   FROM OP_RASPA R\r"
             "   INNER JOIN OP_PREMOLD P ON R.COD_PREMOLD=P.cod_premold\r"
             "   left join  op_cobertura c on r.cod_pneu = c.cod_pneu\r"
             "   left join  OP_APLIC_LIG a on a.cod_pneu = r.cod_pneu\r";
        s += versao == 44 ? "  where (a.cod_pneu is null) or (c.cod_pneu is null)\r"
                          : "  where (a.cod_pneu is null) and (c.cod_pneu is null)\r";
    }
    // 2: bonding strip named by a coverage, per scraping record of the tyre.
    s += " UNION ALL\r"
         " select c.cod_ligacao, C.COD_PNEU, C.DATA, a.COD_ITEM, R.perimetro, a.PESOMETRO, a.DESC_ACES, 2\r"
         "   FROM OP_COBERTURA C\r"
         "   INNER JOIN op_raspa R  ON R.cod_pneu = C.cod_pneu\r"
         "   INNER JOIN op_acessorios a ON a.cod_aces = c.cod_ligacao\r";
    // 3: bonding application.
    s += " UNION ALL\r"
         " select c.cod_ligacao, C.COD_PNEU, C.DATA, a.COD_ITEM, R.perimetro, a.PESOMETRO, a.DESC_ACES, 3\r"
         "   FROM OP_APLIC_LIG C\r";
    s += versao >= 45 ? "   INNER JOIN op_raspa R  ON R.cod_pneu = C.cod_pneu  and r.REPROCESSO = c.REPROCESSO\r"
                      : "   INNER JOIN op_raspa R  ON R.cod_pneu = C.cod_pneu\r";
    s += "   INNER JOIN OP_ACESSORIOS a ON a.cod_aces = c.cod_ligacao\r";
    // 4: patches, one row per filled slot of an application record.
    const int slots = versao >= 45 ? 9 : 5;
    s += " UNION ALL\r"
         " select 0, w.cod_pneu, w.data, i1.prodag_itm, 0 perim, 0 pesoban, ";
    s += versao >= 44 ? "'MANCHAO'" : "''";
    s += ", 4\r"
         "   FROM (SELECT cod_pneu,data, cod_manc1 FROM op_aplimanc\r";
    for (int n = 2; n <= slots; ++n) {
        const std::string slot = "cod_manc" + std::to_string(n);
        s += "         UNION ALL SELECT cod_pneu,data, " + slot + " FROM op_aplimanc where " + slot + " is not null\r";
    }
    s += "        ) w\r"
         "   INNER JOIN item i1 ON cod_manc1=i1.coditem AND prodag_itm IS NOT NULL\r";
    return s;
}

std::string visao(Visao qual, int versao) {
    const bool custo = qual == Visao::PorCusto;
    const bool reprocesso = versao >= 45;
    std::string s = versao == 36 ? "create view " : "alter view ";
    s += custo ? "vw_custo_material_por_custo" : "vw_custo_material_por_item";
    s += " (";
    if (custo) s += "protab, ";
    s += "cod_premold, coditem, Cod_pneu, COD_MEDIDA, DESC_MEDIDA, DESC_PREMOLD, vr_custo, vr_unit, data_ini, "
         "data_fim, grupo";
    if (reprocesso) s += ", Reprocesso";
    s += ")\r"
         "as\r"
         "select ";
    if (custo) s += "vr_custo protab, ";
    // Columns that more than one source holds (the tyre's premold, code and
    // size) are named with their source.
    s += "X.cod_premold, i.coditem, X.Cod_pneu, med.COD_MEDIDA, med.DESC_MEDIDA, X.DESC_PREMOLD,\r";
    if (custo)
        s += " iif(tipo in (2,3),iif(UNIDADE='KG',ROUND(perimetro * pesobanda/1000,2)  * vr_custo,vr_custo/1000),"
             "iif(UNIDADE='KG' ,ROUND(perimetro * pesobanda,2) * vr_custo,vr_custo) ) vr_custo,\r";
    else
        s += " iif(tipo in (2,3),iif(UNIDADE='KG' ,ROUND(perimetro * pesobanda/1000,2)  * 1,1/1000), "
             "iif(UNIDADE='KG' ,ROUND(perimetro * pesobanda,2) * 1,1) ) vr_custo,\r";
    s += " iif(tipo in (2,3),iif(UNIDADE='KG' ,ROUND(perimetro * pesobanda / 1000,2) ,0), "
         "iif(UNIDADE='KG' ,ROUND(perimetro * pesobanda,2) ,0) ) vr_unit,\r";
    s += custo ? " ci.data_ini,ci.data_fim,\r" : " null data_ini, null data_fim,\r";
    s += " i.grupo";
    if (reprocesso) s += ", PP.Reprocesso";
    s += "\r"
         "from (\r" +
         consumos(versao) +
         "     ) X\r"
         "inner join item i on trim(coditem) = trim(cod_prod)\r"
         "INNER JOIN OP_CADPNEU PP ON PP.COD_PNEU =X.COD_PNEU\r"
         "INNER JOIN op_medida  med ON med.cod_medida = PP.cod_medida\r"
         "inner join item_saldo s on coditem=s.item\r";
    if (custo) s += "left join op_cust_prod ci on ci.COD_CUS=i.TAB_CUST and (DATA BETWEEN ci.data_ini and data_FIM)\r";
    return s;
}

std::vector<Item> ambas(int versao) {
    return {sql(visao(Visao::PorItem, versao)), sql(visao(Visao::PorCusto, versao))};
}

}  // namespace

std::string sqlConverte36_1() { return visao(Visao::PorItem, 36); }

std::string sqlConverte36_2() { return visao(Visao::PorCusto, 36); }

std::vector<Item> ExecSqlConverte44() { return ambas(44); }

std::vector<Item> ExecSqlConverte45() { return ambas(45); }

void passos36_44_45(std::vector<Step>& out) {
    // Plain creations: a step repeated after a cut keeps the view it made.
    out.push_back({36,
                   {quando(sql(sqlConverte36_1()), semTabela("VW_CUSTO_MATERIAL_POR_ITEM")),
                    quando(sql(sqlConverte36_2()), semTabela("VW_CUSTO_MATERIAL_POR_CUSTO"))}});
    out.push_back({44, ExecSqlConverte44()});
    out.push_back({45, ExecSqlConverte45()});
}

}  // namespace steps
