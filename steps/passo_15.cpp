// Step 15: automatic stock deduction. While OP_PARAM.BAIXA_ESTOQ is 'S',
// coverage (270), patch application (190) and bonding application (265)
// book the material they consume as shop-floor movements (OP_MOVIMCF, 'N');
// the balance itself is moved by the triggers of OP_MOVIMCF. The gate of the
// step (stored version below 15) is execSQL15's; these are its statements.
#include <initializer_list>
#include <string>
#include <vector>

#include "steps/catalogue.h"

namespace steps {

namespace {

// A statement is assembled line by line: every line followed by CR LF.
std::string monta(std::initializer_list<const char*> ls) {
    // Each line, empty ones included, is appended and followed by CR LF, so the text always ends
    // in CR LF. For example, {"a", "", "b"} gives "a\r\n\r\nb\r\n". The empty strings in the
    // trigger lists therefore become blank lines of the statement.
    std::string s;
    for (const char* l : ls) {
        s += l;
        s += "\r\n";
    }
    return s;
}

// Every patch slot (1 to 5) of every patch record of the tyre: the derived
// columns bear the names of slot 1.
#define SLOTS_MANCHAO                                                                                          \
    "    inner join (",                                                                                        \
        "      SELECT COD_MANC1,QTD_MANC1,M.DATA,M.COD_PNEU FROM OP_APLIMANC M WHERE M.COD_PNEU=NEW.cod_pneu", \
        "      UNION ALL",                                                                                     \
        "      SELECT COD_MANC2,QTD_MANC2,M.DATA,M.COD_PNEU FROM OP_APLIMANC M WHERE M.COD_PNEU=NEW.cod_pneu", \
        "      UNION ALL",                                                                                     \
        "      SELECT COD_MANC3,QTD_MANC3,M.DATA,M.COD_PNEU FROM OP_APLIMANC M WHERE M.COD_PNEU=NEW.cod_pneu", \
        "      UNION ALL",                                                                                     \
        "      SELECT COD_MANC4,QTD_MANC4,M.DATA,M.COD_PNEU FROM OP_APLIMANC M WHERE M.COD_PNEU=NEW.cod_pneu", \
        "      UNION ALL",                                                                                     \
        "      SELECT COD_MANC5,QTD_MANC5,M.DATA,M.COD_PNEU FROM OP_APLIMANC M WHERE M.COD_PNEU=NEW.cod_pneu"

// One movement per filled slot whose item refers to a stock item, all under
// the number of the record that fired; cost of the patch item's cost table on
// the slot record's date, 0 when none.
#define INSERE_MANCHOES                                                                                        \
    "    insert into op_movimcf ( coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao,  data, "  \
    "hora,EFETUADO)",                                                                                          \
        "    select I.PRODAG_ITM, MA.QTD_MANC1, coalesce(CM.VR_CUSTO,0), MA.COD_PNEU, 190, NEW.cod_aplimanc,", \
        "           current_date, current_time, 'N'", "    from item I", SLOTS_MANCHAO,                        \
        "    ) MA ON MA.COD_MANC1=CODITEM",                                                                    \
        "    left  join  op_cust_prod   CM on CM.COD_CUS=I.TAB_CUST and (MA.DATA BETWEEN CM.data_ini and "     \
        "CM.data_FIM)",                                                                                        \
        "    where  prodag_itm IS NOT NULL;"

// Every trigger opens with this read. The select has no WHERE, so the trigger expects OP_PARAM to
// hold a single row. With no row the declared variable stays null, the test against 'S' is not
// true, and nothing is booked.
#define LE_CHAVE "  select BAIXA_ESTOQ from op_param    INTO : BaixaAutomatica;"

// The select takes the tyre's scraping rows of the same reprocesso as the new coverage, their
// pre-mold, and the coverage's bonding accessory. The pre-mold quantity is pesobanda * PERIMETRO,
// for example 0.5 * 2.6 = 1.3; the bonding quantity is pesometro * PERIMETRO, with 0 for nulls.
// Each cost comes from the item's cost-table period holding NEW.DATA, or 0 when there is none. The
// pre-mold needs an ITEM row (inner join), while the bonding side is all left joins. Up to two 270
// movements follow, one for each item code found.
std::string coberturaAI0() {
    return monta({
        "CREATE OR ALTER trigger op_cobertura_ai0 for op_cobertura",
        "active after insert position 0",
        "",
        "AS",
        "declare variable codItemPremold varchar(14);",
        "declare variable qtdpremold real;",
        "declare variable custMedioPremold real;",
        "declare variable coditemLigacao varchar(14);",
        "declare variable qtdligacao real;",
        "declare variable custMedioliagacao real;",
        "declare variable BaixaAutomatica char(1);",
        "",
        "begin",
        LE_CHAVE,
        "",
        "  if (:BaixaAutomatica='S') then",
        "  begin",
        "    select distinct p.cod_prod, coalesce( pesobanda*PERIMETRO,0)qtdpremold, coalesce(CP.VR_CUSTO,0),",
        "           a.cod_item, coalesce(a.pesometro,0) * PERIMETRO qtdligacao, coalesce(CL.VR_CUSTO,0)",
        "    from op_raspa r",
        "    inner join  op_premold     p  on p.cod_premold  = r.cod_premold",
        "    inner join  op_cadpneu     C  on C.cod_pneu     = R.cod_pneu",
        "    INNER JOIN  ITEM           IP ON IP.CODITEM     = P.COD_PROD",
        "    left  join  op_cust_prod   cP on cP.COD_CUS=iP.TAB_CUST and (NEW.DATA BETWEEN CP.data_ini and "
        "CP.data_FIM)",
        "    left  join  op_acessorios  a  on a.cod_aces     = new.cod_ligacao",
        "    left  join  ITEM           IL ON IL.CODITEM     = a.cod_item",
        "    left  join  op_cust_prod   cL on cL.COD_CUS=iL.TAB_CUST and (NEW.DATA BETWEEN CL.data_ini and "
        "CL.data_FIM)",
        "    where  r.cod_pneu     = new.cod_pneu and r.reprocesso = new.reprocesso",
        "    into :codItemPremold, :qtdpremold, :custMedioPremold,",
        "         :coditemLigacao, :qtdligacao, :custMedioliagacao;",
        "",
        "    if (codItemPremold is not null) then",
        "      insert into op_movimcf ( coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, EFETUADO, "
        "data, hora)",
        "      values (:codItemPremold, :qtdpremold, :custMedioPremold, new.cod_pneu, 270, new.cod_cob, 'N',",
        "              current_date, current_time);",
        "",
        "    if (coditemLigacao is not null) then",
        "      insert into op_movimcf ( coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, EFETUADO, "
        "data, hora)",
        "      values (:coditemLigacao, :qtdligacao, :custMedioliagacao, new.cod_pneu, 270, new.cod_cob, 'N',",
        "              current_date, current_time);",
        "",
        "    -- A BAIXA DO ESTOQUE EH REALIZADA NA TRIGGER DO MOVIMCF",
        "  end",
        "end",
    });
}

// Rewrites the tyre's 270 movements of an item whose item or quantity the
// change of the coverage alters; costs, record number, date and time stay.
std::string coberturaAU0() {
    // Both selects use the joins of the insert trigger, one with NEW and one with OLD values. A
    // null item or quantity on either side makes its <> comparison unknown, so that movement is
    // not rewritten. The update matches by tyre, operation 270 and the old item code, so it can
    // touch movements of other coverage records of the same tyre holding that item.
    return monta({
        "CREATE OR ALTER trigger op_cobertura_au0 for op_cobertura",
        "active after update position 0",
        "",
        "AS",
        "declare variable coditmPreANT varchar(14);",
        "declare variable qtdPreAnt FLOAT;",
        "declare variable coditmLigANT varchar(14);",
        "declare variable qtdligAnt FLOAT;",
        "declare variable coditmPreNOVO varchar(14);",
        "declare variable qtdPreNOVO FLOAT;",
        "declare variable coditmLigNOVO varchar(14);",
        "declare variable qtdligNOVO FLOAT;",
        "declare variable BaixaAutomatica char(1);",
        "",
        "begin",
        LE_CHAVE,
        "",
        "  if (:BaixaAutomatica='S') then",
        "  begin",
        "    select distinct p.cod_prod, coalesce( pesobanda*PERIMETRO,0),",
        "           a.cod_item, coalesce(a.pesometro * PERIMETRO,0) qtdligacao",
        "    from op_raspa r",
        "    inner join  op_premold     p  on p.cod_premold  = r.cod_premold",
        "    inner join  op_cadpneu     C  on C.cod_pneu     = R.cod_pneu",
        "    left  join  op_acessorios  a  on a.cod_aces     = new.cod_ligacao",
        "    where  r.cod_pneu     = NEW.cod_pneu and r.reprocesso = new.reprocesso",
        "    into :coditmPreNOVO, :qtdPreNOVO, :coditmLigNOVO, :qtdligNOVO;",
        "",
        "    select distinct p.cod_prod, coalesce( pesobanda*PERIMETRO,0),",
        "           a.cod_item, coalesce(a.pesometro * PERIMETRO,0) qtdligacao",
        "    from op_raspa r",
        "    inner join  op_premold     p  on p.cod_premold  = r.cod_premold",
        "    inner join  op_cadpneu     C  on C.cod_pneu     = R.cod_pneu",
        "    left  join  op_acessorios  a  on a.cod_aces     = old.cod_ligacao",
        "    where  r.cod_pneu     = OLD.cod_pneu and r.reprocesso = old.reprocesso",
        "    into :coditmPreANT, :qtdPreAnt, :coditmLigANT, :qtdligAnt;",
        "",
        "    if ((coditmPreANT <> coditmPreNOVO) or (qtdPreAnt <> qtdPreNOVO)) then",
        "      update op_movimcf set qtd = :qtdPreNOVO, coditem_mov = :coditmPreNOVO",
        "       where cod_pneu = new.cod_pneu and cod_operacao = 270 and coditem_mov = :coditmPreANT;",
        "",
        "    if ((coditmLigANT <> coditmLigNOVO) or (qtdligAnt <> qtdligNOVO)) then",
        "      update op_movimcf set qtd = :qtdligNOVO, coditem_mov = :coditmLigNOVO",
        "       where cod_pneu = new.cod_pneu and cod_operacao = 270 and coditem_mov = :coditmLigANT;",
        "  end",
        "end",
    });
}

// Before the coverage row goes, every 270 movement carrying its cod_cob is deleted, while
// BAIXA_ESTOQ is 'S'. Whatever that does to the balance is left to the triggers of OP_MOVIMCF.
std::string coberturaBD0() {
    return monta({
        "CREATE OR ALTER trigger op_cobertura_bd0 for op_cobertura",
        "active before delete position 0",
        "",
        "AS",
        "declare variable BaixaAutomatica char(1);",
        "",
        "begin",
        LE_CHAVE,
        "",
        "  if (:BaixaAutomatica='S') then",
        "  begin",
        "    delete from op_movimcf where cod_operacao = 270 and reg_operacao = old.cod_cob;",
        "  end",
        "end",
    });
}

// One 190 movement per row of the slot union whose COD_MANCn matches an ITEM with PRODAG_ITM set.
// Every movement carries NEW.cod_aplimanc, the number of the record that fired. The quantity is
// read from QTD_MANC1 because the union's columns take the names of slot 1.
std::string aplimancAI0() {
    return monta({
        "CREATE OR ALTER trigger op_aplimanc_ai0 for op_aplimanc",
        "active after insert position 0",
        "",
        "AS",
        "declare variable BaixaAutomatica char(1);",
        "",
        "begin",
        LE_CHAVE,
        "",
        "  if (:BaixaAutomatica='S') then",
        "  begin",
        INSERE_MANCHOES,
        "",
        "    -- A BAIXA DO ESTOQUE EH REALIZADA NA TRIGGER DO MOVIMCF",
        "  end",
        "end",
    });
}

// The update deletes the record's 190 movements by old.cod_aplimanc, then books them again from
// the current slots. This keeps a changed slot from leaving its old movement next to the new one.
std::string aplimancAU0() {
    return monta({
        "CREATE OR ALTER trigger op_aplimanc_au0 for op_aplimanc",
        "active after update position 0",
        "",
        "AS",
        "declare variable BaixaAutomatica char(1);",
        "",
        "begin",
        LE_CHAVE,
        "",
        "  if (:BaixaAutomatica='S') then",
        "  begin",
        "    /*PRIMEIRO APAGA OS LANCAMENTOS DPOIS OS RECRIA*/",
        "    delete from op_movimcf where cod_operacao = 190 and reg_operacao = old.cod_aplimanc;",
        "",
        INSERE_MANCHOES,
        "  end",
        "end",
    });
}

// Plain CREATE, not CREATE OR ALTER, so it fails when the trigger already exists; passo15
// therefore runs it only under semGatilho. The same holds for the two other bonding-application
// triggers.
std::string aplicLigBD0() {
    return monta({
        "CREATE trigger op_aplic_lig_bd0 for op_aplic_lig",
        "active before delete position 0",
        "",
        "AS",
        "declare variable BaixaAutomatica char(1);",
        "",
        "begin",
        LE_CHAVE,
        "",
        "  if (:BaixaAutomatica='S') then",
        "  begin",
        "    delete from op_movimcf where cod_operacao = 265 and reg_operacao = old.cod_lig;",
        "  end",
        "end",
    });
}

// Inner joins to the accessory and its ITEM: without both, the select returns no row,
// coditemLigacao keeps its initial null, and no 265 movement is inserted. The cost comes from the
// period holding NEW.DATA, or 0 when there is none. The movement carries NEW.cod_lig.
#define BUSCA_LIGACAO                                                                                                  \
    "    select distinct coalesce(a.pesometro * PERIMETRO,0) qtdligacao, a.cod_item CODLIGACAO , "                     \
    "coalesce(CL.VR_CUSTO,0)",                                                                                         \
        "    from op_raspa r", "    inner join  op_cadpneu      C  on C.cod_pneu     = R.cod_pneu",                    \
        "    INNER  join  op_acessorios  a  on a.cod_aces     = new.cod_ligacao",                                      \
        "    INNER JOIN  ITEM            IL ON IL.CODITEM     = A.cod_item",                                           \
        "    LEFT  join  op_cust_prod    cL on cL.COD_CUS=iL.TAB_CUST and (NEW.DATA BETWEEN CL.data_ini and "          \
        "CL.data_FIM)",                                                                                                \
        "    where  r.cod_pneu     = new.cod_pneu and r.reprocesso = new.reprocesso",                                  \
        "    into :qtdligacao, :coditemLigacao, :custMedioliagacao;", "", "    if (coditemLigacao is not null) then",  \
        "      insert into op_movimcf ( coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, EFETUADO, " \
        "data, hora)",                                                                                                 \
        "      values (:coditemLigacao, :qtdligacao, :custMedioliagacao, new.cod_pneu, 265, new.cod_lig, 'N',",        \
        "              current_date, current_time);"

// Books a 265 movement for a new bonding application through BUSCA_LIGACAO, only while BAIXA_ESTOQ
// is 'S'.
std::string aplicLigAI0() {
    return monta({
        "CREATE trigger op_aplic_lig_ai0 for op_aplic_lig",
        "active after insert position 0",
        "",
        "AS",
        "declare variable coditemLigacao varchar(14);",
        "declare variable qtdligacao real;",
        "declare variable custMedioliagacao real;",
        "declare variable BaixaAutomatica char(1);",
        "",
        "begin",
        LE_CHAVE,
        "",
        "  if (:BaixaAutomatica='S') then",
        "  begin",
        BUSCA_LIGACAO,
        "",
        "    -- A BAIXA DO ESTOQUE EH REALIZADA NA TRIGGER DO MOVIMCF",
        "  end",
        "end",
    });
}

// Deletes the 265 movements of old.cod_lig, then books the current bonding again under
// new.cod_lig, the same delete-then-rebuild order as the patch update trigger.
std::string aplicLigAU0() {
    return monta({
        "CREATE trigger op_aplic_lig_au0 for op_aplic_lig",
        "active after update position 0",
        "",
        "AS",
        "declare variable coditemLigacao varchar(14);",
        "declare variable qtdligacao real;",
        "declare variable custMedioliagacao real;",
        "declare variable BaixaAutomatica char(1);",
        "",
        "begin",
        LE_CHAVE,
        "",
        "  if (:BaixaAutomatica='S') then",
        "  begin",
        "    delete from op_movimcf where cod_operacao = 265 and reg_operacao = old.cod_lig;",
        "",
        BUSCA_LIGACAO,
        "  end",
        "end",
    });
}

#undef BUSCA_LIGACAO
#undef LE_CHAVE
#undef INSERE_MANCHOES
#undef SLOTS_MANCHAO

}  // namespace

// The statements run in list order. The coverage and patch triggers use CREATE OR ALTER and carry
// no condition, so a repeated step rewrites them. OP_APLIMANC_BID0 is dropped only when haGatilho
// finds it. Each bonding-application trigger is created only while absent.
void passo15(std::vector<Step>& out) {
    // The entry carries number 15 like any other step, so catalogo places it at index 14 and
    // stamps nothing here, since none of these statements carries a constraint, fill or drop.
    out.push_back({15,
                   {
                       sql(coberturaAI0()),
                       sql(coberturaAU0()),
                       sql(coberturaBD0()),
                       // The combined insert-or-delete patch trigger of older databases.
                       quando(sql(monta({"", "DROP TRIGGER OP_APLIMANC_BID0;-- esta trigger não existe", ""})),
                              haGatilho("OP_APLIMANC_BID0")),
                       sql(aplimancAI0()),
                       sql(aplimancAU0()),
                       // Plain creations: a step repeated after a cut keeps the ones it made.
                       quando(sql(aplicLigBD0()), semGatilho("OP_APLIC_LIG_BD0")),
                       quando(sql(aplicLigAI0()), semGatilho("OP_APLIC_LIG_AI0")),
                       quando(sql(aplicLigAU0()), semGatilho("OP_APLIC_LIG_AU0")),
                   }});
}

}  // namespace steps
