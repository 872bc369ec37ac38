// Steps 1 to 14: run parameters of OP_PARAM, new columns of the tyre
// register, the cost periods (OP_TAB_CUS / OP_CUST_PROD) with their overlap
// checks, the accessory scrap reasons, the skiving trigger and a few keys.
#include <initializer_list>
#include <string>
#include <vector>

#include "steps/catalogue.h"

namespace steps {

namespace {

// Joins the lines of a longer statement (triggers, tables).
std::string linhas(std::initializer_list<const char*> ls) {
    std::string s;
    for (const char* l : ls) {
        // The separator is added only when s already holds text. For {"A", "", "B"} the result is
        // "A\r\n\r\nB". A leading empty element adds nothing, because s is still empty when the
        // next line comes.
        if (!s.empty()) s += "\r\n";
        s += l;
    }
    return s;
}

// Step 4: OP_CUST_PROD in its first layout, one row per product and period.
std::string custProdPrimeiroLayout() {
    // First layout: COD_CUS is the row key, made primary key in step 4 and filled by the insert
    // trigger. Each row ties one product (COD_PROD, foreign key to ITEM) to a period from DATA_INI
    // to DATA_FIM with its cost. The domains used here must already exist in the database, and the
    // quoted name keeps its hyphen.
    return linhas({
        "CREATE TABLE OP_CUST_PROD (",
        "    COD_CUS   NUM_DOCUMENTO NOT NULL,",
        "    COD_PROD  COD_PRODUTO,",
        "    DATA_INI  DATA,",
        "    DATA_FIM  DATA,",
        "    VR_CUSTO  \"VALOR_7-2\",",
        "    USUARIO   USUARIO",
        ");",
    });
}

// The overlap check shared by the insert and update triggers of the first
// layout: the end of another period first, then its start.
#define CHECA_PERIODO_PRIMEIRO_LAYOUT                                                                                 \
    "  SELECT MAX(COD_CUS) FROM OP_CUST_PROD", "   WHERE (COD_CUS <> NEW.COD_CUS) AND (COD_PROD = NEW.COD_PROD)",     \
        "     AND (DATA_FIM BETWEEN NEW.DATA_INI AND NEW.DATA_FIM)", "    INTO :LANC1;",                              \
        "  IF ((LANC1 is not null)OR(LANC1>0)) THEN", "    EXCEPTION PER_CUST_EM_USO_F;", "",                         \
        "  SELECT MAX(COD_CUS) FROM OP_CUST_PROD", "   WHERE (COD_CUS <> NEW.COD_CUS) AND (COD_PROD = NEW.COD_PROD)", \
        "     AND (DATA_INI BETWEEN NEW.DATA_INI AND NEW.DATA_FIM)", "    INTO :LANC2;",                              \
        "  IF ((LANC2 is not null)OR(LANC2>0)) THEN", "    EXCEPTION PER_CUST_EM_USO;"

// A period of a product may not contain the end (tested first) or the start
// of another period of the same product; the row itself is left out by its key.
std::string custProdPrimeiroLayoutBI() {
    // CHECA_PERIODO_PRIMEIRO_LAYOUT expands to a run of separate string literals, so each becomes
    // its own element of the list and its own line of the trigger. The key is taken from
    // GEN_OP_CUST_PROD_ID only when the insert leaves COD_CUS null, and this happens before the
    // checks, so the "COD_CUS <> NEW.COD_CUS" filter already sees the final key. The generator and
    // both exceptions are created earlier in step 4.
    return linhas({
        "CREATE OR ALTER TRIGGER OP_CUST_PROD_BI FOR OP_CUST_PROD",
        "ACTIVE BEFORE INSERT POSITION 0",
        "AS",
        "DECLARE VARIABLE LANC1 NUM_DOCUMENTO;",
        "DECLARE VARIABLE LANC2 NUM_DOCUMENTO;",
        "BEGIN",
        "  IF (NEW.COD_CUS IS NULL) THEN",
        "    NEW.COD_CUS = GEN_ID(GEN_OP_CUST_PROD_ID,1);",
        "",
        CHECA_PERIODO_PRIMEIRO_LAYOUT,
        "END",
    });
}

// Runs the same checks before an update, with no key assignment: the row keeps its COD_CUS, which
// leaves it out of its own check. It raises PER_CUST_EM_USO_F when another period's end falls in
// the new range and PER_CUST_EM_USO when another period's start does.
std::string custProdPrimeiroLayoutBU0() {
    return linhas({
        "CREATE OR ALTER TRIGGER OP_CUST_PROD_BU0 FOR OP_CUST_PROD",
        "ACTIVE BEFORE UPDATE POSITION 0",
        "AS",
        "DECLARE VARIABLE LANC1 NUM_DOCUMENTO;",
        "DECLARE VARIABLE LANC2 NUM_DOCUMENTO;",
        "BEGIN",
        CHECA_PERIODO_PRIMEIRO_LAYOUT,
        "END",
    });
}

// Fills COD_MOT_SUC from GEN_OP_MOT_SUCAT_ID only when the insert leaves it null; a supplied code
// is kept. Step 5 creates the generator and the table before this trigger.
std::string motSucatBI() {
    return linhas({
        "CREATE OR ALTER TRIGGER OP_MOT_SUCAT_BI FOR OP_MOT_SUCAT",
        "ACTIVE BEFORE INSERT POSITION 0",
        "AS",
        "BEGIN",
        "  IF (NEW.COD_MOT_SUC IS NULL) THEN",
        "    NEW.COD_MOT_SUC = GEN_ID(GEN_OP_MOT_SUCAT_ID,1);",
        "END",
    });
}

// Cost tables that items point to through ITEM.TAB_CUST, added in step 6. COD_TAB becomes the
// primary key there, and OP_CUST_PROD.COD_CUS refers to it in the second layout.
std::string tabCus() {
    return linhas({
        "CREATE TABLE OP_TAB_CUS (",
        "    COD_TAB    NUM_DOCUMENTO NOT NULL,",
        "    DESCRICAO  CHAR50,",
        "    USUARIO    CHAR10",
        ");",
    });
}

// Step 6: OP_CUST_PROD in its second layout, periods of a cost table.
std::string custProdSegundoLayout() {
    // COD_LANC is the new row key and marks this layout; step 6 tests for this column to know the
    // table was already rebuilt. COD_PROD is gone, so periods belong to a cost table (COD_CUS)
    // rather than to a product.
    return linhas({
        "CREATE TABLE OP_CUST_PROD (",
        "    COD_LANC  NUM_DOCUMENTO NOT NULL,",
        "    COD_CUS   NUM_DOCUMENTO NOT NULL,",
        "    DATA_INI  DATA,",
        "    DATA_FIM  DATA,",
        "    VR_CUSTO  \"VALOR_7-2\",",
        "    USUARIO   USUARIO",
        ");",
    });
}

// The same checks per cost table; the row itself is left out by COD_LANC.
std::string custProdSegundoLayoutBI() {
    // Unlike the first layout, the generator fills cod_lanc, not cod_cus, and both queries match
    // periods of the same cost table. max(cod_cus) only shows whether such a period exists.
    // Unquoted names are case-insensitive, so this trigger has the same name as the first layout's
    // OP_CUST_PROD_BI.
    return linhas({
        "CREATE OR ALTER trigger op_cust_prod_bi for op_cust_prod",
        "active before insert position 0",
        "AS",
        "declare variable LANC1 NUM_DOCUMENTO;",
        "declare variable LANC2 NUM_DOCUMENTO;",
        "begin",
        "  if (new.cod_lanc is null) then",
        "    new.cod_lanc = gen_id(gen_op_cust_prod_id,1);",
        "",
        "  select max(cod_cus) from op_cust_prod",
        "   where (cod_lanc <> new.cod_lanc) and (cod_cus = new.cod_cus)",
        "     and (data_fim between new.data_ini and new.data_fim)",
        "    into :LANC1;",
        "  if ((LANC1 is not null)or(LANC1>0)) then",
        "    exception per_cust_em_uso_f;",
        "",
        "  select max(cod_cus) from op_cust_prod",
        "   where (cod_lanc <> new.cod_lanc) and (cod_cus = new.cod_cus)",
        "     and (data_ini between new.data_ini and new.data_fim)",
        "    into :LANC2;",
        "  if ((LANC2 is not null)or(LANC2>0)) then",
        "    exception per_cust_em_uso;",
        "end",
    });
}

// Update counterpart: no key is assigned, since the row already has its cod_lanc, and the same two
// period checks follow. It uses plain CREATE where the insert trigger uses CREATE OR ALTER.
std::string custProdSegundoLayoutBU0() {
    return linhas({
        "CREATE trigger op_cust_prod_bu0 for op_cust_prod",
        "active before update position 0",
        "AS",
        "declare variable LANC1 NUM_DOCUMENTO;",
        "declare variable LANC2 NUM_DOCUMENTO;",
        "begin",
        "  select max(cod_cus) from op_cust_prod",
        "   where (cod_lanc <> new.cod_lanc) and (cod_cus = new.cod_cus)",
        "     and (data_fim between new.data_ini and new.data_fim)",
        "    into :LANC1;",
        "  if ((LANC1 is not null)or(LANC1>0)) then",
        "    exception per_cust_em_uso_f;",
        "",
        "  select max(cod_cus) from op_cust_prod",
        "   where (cod_lanc <> new.cod_lanc) and (cod_cus = new.cod_cus)",
        "     and (data_ini between new.data_ini and new.data_fim)",
        "    into :LANC2;",
        "  if ((LANC2 is not null)or(LANC2>0)) then",
        "    exception per_cust_em_uso;",
        "end",
    });
}

// Step 8: a skiving whose situation goes from 2 to 1 or 3 gets the empty
// patch records that OP_ESCARE_AI0 writes on insert, unless the tyre already
// has patch records for its current reprocess.
std::string escareAU0() {
    // Only the change from situation 2 to 1 or 3 acts; any other update of op_escare does nothing.
    // Both counts join op_cadpneu on the tyre's current reprocesso, so records of an earlier
    // reprocess do not count. When neither count finds a record, the trigger does four things. It
    // writes one op_prepmanc row (qtd_manc 0, aprovado 1) and one op_aplimanc row, both with
    // alterado and utiliza 'N' and with the skiving's user, date and time. It sets
    // op_cadpneu.operacao to 190. It sets realizada to 'S' for operations 180 and 190 of that
    // reprocess.
    return linhas({
        "CREATE trigger op_escare_au0 for op_escare",
        "active after update position 0",
        "AS",
        "declare variable fezPrepManc integer;",
        "declare variable fezApliManc integer;",
        "begin",
        "  if ((old.cod_sitpneu = 2) and ((new.cod_sitpneu = 1) or (new.cod_sitpneu = 3))) then",
        "  begin",
        "    select count(*) from op_prepmanc pm",
        "     inner join op_cadpneu c on c.cod_pneu = pm.cod_pneu and c.reprocesso = pm.reprocesso",
        "     where pm.cod_pneu = new.cod_pneu",
        "      into :fezPrepManc;",
        "    select count(*) from op_aplimanc am",
        "     inner join op_cadpneu c on c.cod_pneu = am.cod_pneu and c.reprocesso = am.reprocesso",
        "     where am.cod_pneu = new.cod_pneu",
        "      into :fezApliManc;",
        "",
        "    if ((fezPrepManc = 0) and (fezApliManc = 0)) then",
        "    begin",
        "      insert into op_prepmanc (cod_pneu, reprocesso, qtd_manc, aprovado, cod_usuario, data, hora,",
        "                               nome_usuario, alterado, utiliza)",
        "      values (new.cod_pneu, new.reprocesso, 0, 1, new.cod_usuario, new.data, new.hora,",
        "              new.nome_usuario, 'N', 'N');",
        "",
        "      insert into op_aplimanc (cod_pneu, reprocesso, cod_usuario, data, hora,",
        "                               nome_usuario, alterado, utiliza)",
        "      values (new.cod_pneu, new.reprocesso, new.cod_usuario, new.data, new.hora,",
        "              new.nome_usuario, 'N', 'N');",
        "",
        "      update op_cadpneu set operacao = 190 where cod_pneu = new.cod_pneu;",
        "",
        "      update op_operacoes_rep set realizada = 'S'",
        "       where (cod_pneu = new.cod_pneu and reprocesso = new.reprocesso and oper_rep in (180,190));",
        "    end",
        "  end",
        "end",
    });
}

}  // namespace

// Appends steps 1 to 14 to out in ascending order without clearing it. Each entry is a step number
// and its statements in the order they run. Steps 1 to 9 each carry one ProgressTick; steps 10 to
// 14 have none.
void passos01a14(std::vector<Step>& out) {
    // Each coluna call names the table and column that its statement adds. Step 6 uses the same
    // form with COD_LANC to skip a drop once that column exists.
    out.push_back({1,
                   {
                       coluna("ALTER TABLE OP_PARAM ADD VER_CV INTEIRO; ", "OP_PARAM", "VER_CV"),
                       coluna("ALTER TABLE OP_CADPNEU ADD CD_LOTE_EXP NUM_DOCUMENTO; ", "OP_CADPNEU", "CD_LOTE_EXP"),
                       acao(Action::ProgressTick),
                   }});

    // The foreign key is added after the column and before the fill. The correlated update copies
    // each tyre's nucleus from its op_entpneu row with the same cod_entrada. Where no entry
    // matches it leaves NULL, which the foreign key accepts. Two entries with the same cod_entrada
    // would make the singleton subquery fail.
    out.push_back(
        {2,
         {
             coluna("ALTER TABLE OP_CADPNEU ADD COD_NUCLEO INTEIRO; ", "OP_CADPNEU", "COD_NUCLEO"),
             fk(" alter table OP_CADPNEU \r add constraint FK_OP_CADPNEU_NUCLEOS \r foreign key (COD_NUCLEO) \r"
                " references NUCLEOS(COD_NUCLEO) \r using index FK_OP_CADPNEU_NUCLEOS1; ",
                "OP_CADPNEU", "FK_OP_CADPNEU_NUCLEOS"),
             preenche(sql(" update op_cadpneu p set p.cod_nucleo=( select s.cod_nucleo from op_entpneu s"
                          " where s.cod_entrada=p.cod_entrada)  "),
                      "OP_CADPNEU.COD_NUCLEO"),
             acao(Action::ProgressTick),
         }});

    // The four limits are declared with DEFAULT 0, and the update after them still writes 0 into
    // every OP_PARAM row, so rows that existed before the columns also hold 0. TEMP_COLA is set to
    // 'N' the same way right after it is added. Neither update has a WHERE clause, and both run
    // again on a repeated step.
    out.push_back(
        {3,
         {
             coluna("ALTER TABLE OP_PARAM \r ADD MIN_PREP_MANC INTEIRO \r DEFAULT 0 ; ", "OP_PARAM", "MIN_PREP_MANC"),
             coluna(" ALTER TABLE OP_PARAM \r ADD MAX_PREP_MANC INTEIRO \r DEFAULT 0 ;  ", "OP_PARAM", "MAX_PREP_MANC"),
             coluna(" ALTER TABLE OP_PARAM \r ADD MIN_COLA INTEIRO \r DEFAULT 0 ;  ", "OP_PARAM", "MIN_COLA"),
             coluna(" ALTER TABLE OP_PARAM \r ADD MAX_COLA INTEIRO \r DEFAULT 0 ;", "OP_PARAM", "MAX_COLA"),
             sql(" update op_param set MIN_PREP_MANC=0, MAX_PREP_MANC=0, MIN_COLA=0, MAX_COLA=0; "),
             coluna(" ALTER TABLE OP_FLUX_DEPEND  \r  ADD TEMP_COLA SIM_NAO_NPADRAO \r  COLLATE ISO8859_1 ; ",
                    "OP_FLUX_DEPEND", "TEMP_COLA"),
             sql(" update OP_FLUX_DEPEND set TEMP_COLA='N'; "),
             acao(Action::ProgressTick),
         }});

    // The exceptions, the generator and the table must exist before the two triggers that refer to
    // them, and the primary key and the foreign key (COD_PROD to ITEM.CODITEM) come first too. The
    // exceptions are guarded by name because CREATE EXCEPTION fails when one already exists. Their
    // messages are the text the overlap checks raise.
    out.push_back({4,
                   {
                       quando(sql(" CREATE EXCEPTION PER_CUST_EM_USO 'Já foi cadastrado, custo neste período para este "
                                  "produto (inicial)'; "),
                              semExcecao("PER_CUST_EM_USO")),
                       quando(sql(" CREATE EXCEPTION PER_CUST_EM_USO_F 'Já foi cadastrado, custo neste período para "
                                  "este produto (final)';  "),
                              semExcecao("PER_CUST_EM_USO_F")),
                       gerador(" CREATE GENERATOR GEN_OP_CUST_PROD_ID;  ", "GEN_OP_CUST_PROD_ID"),
                       tabela(custProdPrimeiroLayout(), "OP_CUST_PROD"),
                       pk(" ALTER TABLE OP_CUST_PROD ADD CONSTRAINT PK_OP_CUST_PROD PRIMARY KEY(COD_CUS);  ",
                          "OP_CUST_PROD", "PK_OP_CUST_PROD"),
                       fk(" ALTER TABLE OP_CUST_PROD ADD CONSTRAINT FK_OP_CUST_PROD_1 FOREIGN KEY(COD_PROD) REFERENCES "
                          "ITEM (CODITEM);  ",
                          "OP_CUST_PROD", "FK_OP_CUST_PROD_1"),
                       sql(custProdPrimeiroLayoutBI()),
                       sql(custProdPrimeiroLayoutBU0()),
                       acao(Action::ProgressTick),
                   }});

    // Builds the scrap-reason register in order: generator, table, its key on COD_MOT_SUC, then
    // the trigger that numbers new rows. OP_ACESSORIOS then gets a scrap date and a reason code.
    // The reason code has the same NUMERIC(5,0) type as COD_MOT_SUC, and the foreign key at the
    // end ties it to the register using index FK_OP_ACESSORIOS_3.
    out.push_back(
        {5,
         {
             gerador(" CREATE GENERATOR GEN_OP_MOT_SUCAT_ID;    ", "GEN_OP_MOT_SUCAT_ID"),
             tabela(" CREATE TABLE OP_MOT_SUCAT (             \r  COD_MOT_SUC   NUMERIC(5,0) NOT NULL,   \r"
                    "  DESC_MOT_SUC  VARCHAR(100),            \r  DATA          DATE NOT NULL,           \r"
                    "  USUARIO       CHAR(20) NOT NULL        \r  ); ",
                    "OP_MOT_SUCAT"),
             pk(" ALTER TABLE OP_MOT_SUCAT ADD CONSTRAINT PK_OP_MOT_SUCAT PRIMARY KEY (COD_MOT_SUC);    ",
                "OP_MOT_SUCAT", "PK_OP_MOT_SUCAT"),
             sql(motSucatBI()),
             coluna(" ALTER TABLE OP_ACESSORIOS ADD DT_SUCAT DATA; ", "OP_ACESSORIOS", "DT_SUCAT"),
             coluna(" ALTER TABLE OP_ACESSORIOS ADD COD_MOT_SUCAT NUMERIC(5,0); ", "OP_ACESSORIOS", "COD_MOT_SUCAT"),
             fk(" alter table OP_ACESSORIOS                                 \r"
                "  add constraint FK_OP_ACESSORIOS_OP_MOT_SUCAT             \r"
                "  foreign key (COD_MOT_SUCAT)                              \r"
                "  references OP_MOT_SUCAT(COD_MOT_SUC)                     \r"
                "  using index FK_OP_ACESSORIOS_3;                           ",
                "OP_ACESSORIOS", "FK_OP_ACESSORIOS_OP_MOT_SUCAT"),
             acao(Action::ProgressTick),
         }});

    // Statements 5 and 6 drop OP_CUST_PROD without condition. A repeated run
    // (interrupted before the version was written) finds the second layout,
    // recognised by COD_LANC, and must not lose the periods entered since:
    // both are skipped then.
    out.push_back(
        {6,
         {
             tabela(tabCus(), "OP_TAB_CUS"),
             pk(" ALTER TABLE OP_TAB_CUS ADD CONSTRAINT PK_OP_TAB_CUS PRIMARY KEY (COD_TAB); ", "OP_TAB_CUS",
                "PK_OP_TAB_CUS"),
             coluna(" ALTER TABLE ITEM ADD TAB_CUST NUM_DOCUMENTO; ", "ITEM", "TAB_CUST"),
             fk(" alter table ITEM  add constraint FK_ITEM_TAB_CUST foreign key (TAB_CUST) references "
                "OP_TAB_CUS(COD_TAB); ",
                "ITEM", "FK_ITEM_TAB_CUST"),
             // Each only while there is something of the first layout to drop, so
             // that a step cut off between them finishes quietly.
             quando(coluna(" ALTER TABLE OP_CUST_PROD DROP CONSTRAINT PK_OP_CUST_PROD; ", "OP_CUST_PROD", "COD_LANC"),
                    haRestricao("OP_CUST_PROD", "PK_OP_CUST_PROD")),
             descarta(
                 quando(coluna(" DROP TABLE OP_CUST_PROD; ", "OP_CUST_PROD", "COD_LANC"), haTabela("OP_CUST_PROD")),
                 "OP_CUST_PROD"),
             tabela(custProdSegundoLayout(), "OP_CUST_PROD"),
             fk(" alter table OP_CUST_PROD add constraint FK_OP_CUST_PROD_OP_TAB_CUS foreign key (COD_CUS)             "
                "  \r"
                " references OP_TAB_CUS(COD_TAB) on delete CASCADE on update CASCADE using index "
                "FK_OP_CUST_PROD_OP_TAB_CUS; ",
                "OP_CUST_PROD", "FK_OP_CUST_PROD_OP_TAB_CUS"),
             pk(" ALTER TABLE OP_CUST_PROD ADD CONSTRAINT PK_OP_CUST_PROD PRIMARY KEY (COD_LANC); ", "OP_CUST_PROD",
                "PK_OP_CUST_PROD"),
             sql(custProdSegundoLayoutBI()),
             sql(custProdSegundoLayoutBU0()),
             acao(Action::ProgressTick),
         }});

    // Adds one column in the SIM_NAO_NPADRAO domain with ISO8859_1 collation. Unlike step 9, no
    // update gives existing rows a value.
    out.push_back({7,
                   {
                       coluna(" ALTER TABLE OP_PARAM                  \r  ADD NOME_CLI_FANT SIM_NAO_NPADRAO    \r  "
                              "COLLATE ISO8859_1 ",
                              "OP_PARAM", "NOME_CLI_FANT"),
                       acao(Action::ProgressTick),
                   }});

    // Only installs the op_escare_au0 trigger built by escareAU0. That trigger refers to
    // op_prepmanc, op_aplimanc, op_cadpneu and op_operacoes_rep, which must already exist.
    out.push_back({8,
                   {
                       sql(escareAU0()),
                       acao(Action::ProgressTick),
                   }});

    // The progress moves before the update that sets the four new columns.
    out.push_back(
        {9,
         {
             coluna(" ALTER TABLE OP_PARAM           \r  ADD PESQ_ENV SIM_NAO_NPADRAO  \r  COLLATE ISO8859_1   ",
                    "OP_PARAM", "PESQ_ENV"),
             coluna(" ALTER TABLE OP_PARAM           \r  ADD PESQ_INER  SIM_NAO_NPADRAO  \r  COLLATE ISO8859_1   ",
                    "OP_PARAM", "PESQ_INER"),
             coluna(" ALTER TABLE OP_PARAM           \r  ADD PESQ_PROT  SIM_NAO_NPADRAO  \r  COLLATE ISO8859_1   ",
                    "OP_PARAM", "PESQ_PROT"),
             coluna(" ALTER TABLE OP_PARAM           \r  ADD PESQ_SACO  SIM_NAO_NPADRAO  \r  COLLATE ISO8859_1   ",
                    "OP_PARAM", "PESQ_SACO"),
             acao(Action::ProgressTick),
             sql(" update op_param        \r set PESQ_ENV = 'S'   \r ,PESQ_INER = 'S'      \r ,PESQ_PROT = 'S'      \r"
                 " ,PESQ_SACO = 'S' "),
         }});

    // troca drops FK_SITPGER_SICADTP and adds it back with CASCADE on delete and on update.
    // CLIENTES.CODTAB_CLI values of 0 are turned into NULL before the new key is added. A foreign
    // key does not check NULL, while 0 would need a matching SICADTP.CODIGO_TP.
    out.push_back({10,
                   {
                       troca(" ALTER TABLE SITPGER DROP CONSTRAINT FK_SITPGER_SICADTP            ",
                             " alter table SITPGER   add constraint FK_SITPGER_SICADTP foreign key (CODCAD_TP) \r"
                             " references SICADTP(CODIGO_TP) on delete CASCADE on update CASCADE               ",
                             "FK_SITPGER_SICADTP"),
                       sql(" UPDATE CLIENTES set CODTAB_CLI=NULL WHERE CODTAB_CLI=0; "),
                       exige(fk(" alter table CLIENTES     add constraint FK_CLIENTES_SICADTP \r"
                                " foreign key (CODTAB_CLI) references SICADTP(CODIGO_TP)      ",
                                "CLIENTES", "FK_CLIENTES_SICADTP"),
                             "FK_CLIENTES_SICADTP"),
                   }});

    // The update has no guard; a repeated run writes the same description again and so changes
    // nothing.
    out.push_back({11,
                   {
                       sql(" update op_cadoperacao                  \r  set descricao = 'Recusa de Pneu'    \r"
                           "  where (cod_operacao = 140)            "),
                   }});

    // ORIG_REC uses the OPERACAO domain.
    out.push_back({12,
                   {
                       coluna(" ALTER TABLE OP_CADPNEU            \r  ADD ORIG_REC OPERACAO            ", "OP_CADPNEU",
                              "ORIG_REC"),
                   }});

    // Both statements share the guard. While MIN_LOTE is absent, a repeated run sets tam_lote back
    // to 13 in every OP_PARAM row, even if the value was changed since.
    out.push_back(
        {13,
         {
             // Step 17 renames TAM_LOTE to MIN_LOTE: once it has, there is nothing left to do here.
             quando(
                 coluna(" ALTER TABLE OP_PARAM           \r ADD TAM_LOTE INTEIRO            ", "OP_PARAM", "TAM_LOTE"),
                 semColuna("OP_PARAM", "MIN_LOTE")),
             quando(sql(" update op_param                         \r set                                     \r"
                        "  tam_lote = 13                   "),
                    semColuna("OP_PARAM", "MIN_LOTE")),
         }});

    // Last step in this set. BAIXA_ESTOQ uses the NAO_SIM_NPADRAO domain, and no update gives
    // existing rows a value.
    out.push_back({14,
                   {
                       coluna(" ALTER TABLE OP_PARAM ADD BAIXA_ESTOQ NAO_SIM_NPADRAO COLLATE ISO8859_1 ;", "OP_PARAM",
                              "BAIXA_ESTOQ"),
                   }});
}

}  // namespace steps
