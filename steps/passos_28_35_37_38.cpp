// Steps 28 to 35, 37 and 38: module names in the security database, roller
// keys, the autoclave pass counter, units of origin, the release history and
// the extra patch slots. Step 36 lives with the cost views.
#include <string>
#include <vector>

#include "steps/catalogue.h"

namespace steps {

namespace {

// Builds step 28 from one statement that rewrites UCMODULE on every row of UCTABRIGHTS, since the
// update has no WHERE clause. Running it again writes the same value.
Step passo28() {
    // Goes to QXPLENUC.FDB: unguarded, since the probes would look at the
    // production database.
    Statement s =
        sql(" update                            \r UCTABRIGHTS                       \r set UCMODULE = 'QX Chão de "
            "Fábrica' ");
    // The flag is set on s before s is copied into the step, so the Step returned carries it.
    s.noBancoSenhas = true;
    // Step 28 holds that one statement and nothing else.
    return {28, {s}};
}

// Orders step 29 so that COD_ROLET is made NOT NULL before the primary key on it, which the key
// requires. That key in turn exists before OP_COBERTURA.NUMROLETA references it, since a foreign
// key needs a primary or unique key on the referenced column. The premold foreign key added first
// does not depend on the roller items. Each of the four items is wrapped in exige with the name of
// the object it yields.
Step passo29() {
    return {
        29,
        {
            exige(fk(" alter table OP_PREPBANDA                  \r add constraint FK_OP_PREPBANDA_OP_PREMOLD \r "
                     "foreign key (COD_PREMOLD)                 \r references OP_PREMOLD(COD_PREMOLD)        \r using "
                     "index FK_OP_PREPBANDA_4   ",
                     "OP_PREMOLD", "FK_OP_PREPBANDA_OP_PREMOLD"),
                  "FK_OP_PREPBANDA_OP_PREMOLD"),
            // The key needs a NOT NULL column. SET NOT NULL checks the rows
            // already there, so a roller without code is reported instead
            // of slipping under the key.
            exige(sistema(" update RDB$RELATION_FIELDS set         \r RDB$NULL_FLAG = 1  \r where (RDB$FIELD_NAME = "
                          "'COD_ROLET') and \r (RDB$RELATION_NAME = 'OP_ROLETADEIRA')   ",
                          {"ALTER TABLE OP_ROLETADEIRA ALTER COD_ROLET SET NOT NULL"}),
                  "OP_ROLETADEIRA.COD_ROLET"),
            exige(pk(" alter table OP_ROLETADEIRA \r add constraint PK_OP_ROLETADEIRA \r primary key (COD_ROLET)  \r "
                     "using index PK_OP_ROLETADEIRA1   ",
                     "OP_ROLETADEIRA", "PK_OP_ROLETADEIRA"),
                  "PK_OP_ROLETADEIRA"),
            exige(fk(" alter table OP_COBERTURA                      \r add constraint FK_OP_COBERTURA_OP_ROLETADEIRA "
                     "\r foreign key (NUMROLETA)                       \r references OP_ROLETADEIRA(COD_ROLET)         "
                     " \r using index FK_OP_COBERTURA_OP_ROLETADEIRA1   ",
                     "OP_ROLETADEIRA", "FK_OP_COBERTURA_OP_ROLETADEIRA"),
                  "FK_OP_COBERTURA_OP_ROLETADEIRA"),
        }};
}

// The closing trigger of the baseline plus one more pass on the autoclave.
const char* const kTriggerEncAutoT =
    "CREATE OR ALTER trigger op_encauto_t_ai0 for op_encauto_t\r"
    "active after insert position 0\r"
    "AS\r"
    "begin\r"
    "  /* the closing belongs to the latest start of the autoclave */\r"
    "  update op_encauto_t t\r"
    "     set t.cod_ini = (SELECT MAX(COD_INI)COD_INI FROM op_iniauto WHERE  cod_auto=NEW.cod_auto)\r"
    "   where t.cod_enct = new.cod_enct;\r"
    "\r"
    "  UPDATE OP_CADPNEU SET OPERACAO='320'\r"
    "   where cod_pneu in (select v.cod_pneu from op_vulca v\r"
    "                       where v.cod_auto = new.cod_auto and v.encerrado = 'N');\r"
    "\r"
    "  insert into op_encautcla ( cod_pneu, reprocesso, cod_auto, cod_usuario, data, hora, nome_usuario, cod_enct)\r"
    "    select v.cod_pneu, v.reprocesso, v.cod_auto,\r"
    "           new.cod_usuario, new.data, new.hora, new.nome_usuario, new.cod_enct\r"
    "      from op_vulca v\r"
    "     where v.cod_auto = new.cod_auto and v.encerrado = 'N';\r"
    "\r"
    "  UPDATE OP_VULCA SET ENCERRADO='S' WHERE   cod_auto=NEW.cod_auto;\r"
    "\r"
    "  /* one more pass of the autoclave (a counter never counted stays null) */\r"
    "  update op_autoclave set numpasatual = numpasatual + 1\r"
    "   where cod_autoclave = new.cod_auto;\r"
    "end";

// Every autoclave's passes recounted from the vulcanization history.
const char* const kRecontaPassadas =
    " update op_autoclave a                                    \r"
    " set numpasatual = (  select   count(v.cod_auto) passadas                           \r"
    " from op_cadpneu p \r"
    " inner join op_vulca     v on v.cod_pneu = p.cod_pneu     \r"
    " inner join op_encautcla e on e.cod_pneu = p.cod_pneu     \r"
    " where v.cod_auto =  a.cod_autoclave                      \r"
    " group by v.cod_auto                                      \r"
    " )                                                        ";

// Recounts NUMPASATUAL for every autoclave before installing the closing trigger, so the trigger's
// increment starts from the recounted value. An autoclave with no matching vulcanization rows gets
// no group from the subquery and so a null count, which the trigger's numpasatual + 1 then leaves
// null.
Step passo30() {
    return {30,
            {
                descarta(sql(kRecontaPassadas), "OP_AUTOCLAVE.NUMPASATUAL"),
                sql(kTriggerEncAutoT),
            }};
}

// Adds ORIGEM to NUCLEOS, then inserts units 10, 11, 12, 20, 21 and 22, each only under its own
// semLinha probe, so a unit already present is not inserted twice on a repeat. The inserts set
// only COD_NUCLEO and STATUS, leaving ORIGEM null on the new rows. The closing message asks for
// the origin unit to be set by hand.
Step passo31() {
    return {31,
            {
                coluna("ALTER TABLE NUCLEOS \r ADD ORIGEM CHAR(1) ", "NUCLEOS", "ORIGEM"),
                quando(sql("INSERT INTO NUCLEOS (COD_NUCLEO, STATUS) \r VALUES (10, 'A'); "),
                       semLinha("NUCLEOS", "COD_NUCLEO = 10")),
                quando(sql("INSERT INTO NUCLEOS (COD_NUCLEO, STATUS) \r VALUES (11, 'A'); "),
                       semLinha("NUCLEOS", "COD_NUCLEO = 11")),
                quando(sql("INSERT INTO NUCLEOS (COD_NUCLEO, STATUS) \r VALUES (12, 'A'); "),
                       semLinha("NUCLEOS", "COD_NUCLEO = 12")),
                quando(sql("INSERT INTO NUCLEOS (COD_NUCLEO, STATUS) \r VALUES (20, 'A'); "),
                       semLinha("NUCLEOS", "COD_NUCLEO = 20")),
                quando(sql("INSERT INTO NUCLEOS (COD_NUCLEO, STATUS) \rVALUES (21, 'A'); "),
                       semLinha("NUCLEOS", "COD_NUCLEO = 21")),
                quando(sql("INSERT INTO NUCLEOS (COD_NUCLEO, STATUS) \r VALUES (22, 'A'); "),
                       semLinha("NUCLEOS", "COD_NUCLEO = 22")),
                coluna("ALTER TABLE OP_ENTPNEU \rADD COD_ENTRADA_TXT COD_ENTRADAPNEU", "OP_ENTPNEU", "COD_ENTRADA_TXT"),
                coluna("ALTER TABLE OP_ENTPNEU \rADD NUM_COL_TXT NUMCOLETA", "OP_ENTPNEU", "NUM_COL_TXT"),
                coluna("ALTER TABLE OP_CADPNEU\rADD OS_REFERENTE COD_PNEU", "OP_CADPNEU", "OS_REFERENTE"),
                acao(Action::Message, "Configure o núcleo origem do Chão de Fábrica!\rCadastro >> Núcleos."),
            }};
}

// The sequence is created before its comment, since COMMENT ON SEQUENCE needs the sequence to
// exist.
Step passo32() {
    return {32,
            {
                gerador("CREATE SEQUENCE GEN_EXP_COL", "GEN_EXP_COL"),
                sql("COMMENT ON SEQUENCE GEN_EXP_COL IS 'CONTADOR DAS COLETAS EXPORTADAS' "),
            }};
}

// A single column. Unlike most coluna calls in this file, it also passes the column's domain,
// SIM_NAO_NPADRAO, as a fourth argument.
Step passo33() {
    return {33,
            {
                coluna("ALTER TABLE OP_PREMOLD\r ADD PRE_COM_LIG SIM_NAO_NPADRAO\r COLLATE ISO8859_1 ", "OP_PREMOLD",
                       "PRE_COM_LIG", "SIM_NAO_NPADRAO"),
            }};
}

// Creates the generator, then the table, its key on CODIGO and its foreign key to
// OP_CADPNEU.COD_PNEU, in that order. The key and the foreign key both need the table to exist
// first. USUARIO is the only nullable column.
Step passo34() {
    return {34,
            {
                gerador("CREATE GENERATOR GEN_HIST_LIB_FLUX_ID;", "GEN_HIST_LIB_FLUX_ID"),
                tabela("CREATE TABLE HIST_LIB_FLUX (CODIGO    bigint not null, STATUS  CHAR(1) not null,DATA  DATE not "
                       "null,HORA  TIME not null,COD_PNEU  NUMERIC(10,0) not null,USUARIO CHAR(30) ); ",
                       "HIST_LIB_FLUX"),
                pk("ALTER TABLE HIST_LIB_FLUX ADD CONSTRAINT PK_HIST_LIB_FLUX PRIMARY KEY (CODIGO)", "HIST_LIB_FLUX",
                   "PK_HIST_LIB_FLUX"),
                fk(" ALTER TABLE HIST_LIB_FLUX ADD CONSTRAINT FK_HIST_LIB_FLUX_1 FOREIGN KEY (COD_PNEU) REFERENCES "
                   "OP_CADPNEU (COD_PNEU) \r   USING INDEX FK_HIST_LIB_FLUX_OP_CADPNEU; ",
                   "HIST_LIB_FLUX", "FK_HIST_LIB_FLUX_1"),
            }};
}

// Changes only the message texts of two existing exceptions. No table or column changes, so the
// step can run again.
Step passo35() {
    return {35,
            {
                sql(" ALTER EXCEPTION PER_CUST_EM_USO 'Já foi cadastrado, custo neste período para este produto "
                    "(inicial)'; "),
                sql(" ALTER EXCEPTION PER_CUST_EM_USO_F 'Já foi cadastrado, custo neste período para este produto "
                    "(final)';  "),
            }};
}

Step passo37() {
    // Same storage (64-bit) before and after: only the declared precision
    // changes, every stored value stays as it is.
    return {37,
            {
                sistema(" update RDB$FIELDS set  RDB$FIELD_PRECISION = 18  where RDB$FIELD_NAME = 'QUANTIDADE' ",
                        {"ALTER DOMAIN QUANTIDADE TYPE NUMERIC(18,0)"}),
            }};
}

// Adds patch slots 6 to 9 to OP_APLIMANC, each with a product code, a quantity and a value column,
// twelve columns in all. From version 45 the cost views read cod_manc up to slot 9.
Step passo38() {
    return {38,
            {
                coluna(" ALTER TABLE OP_APLIMANC \r ADD COD_MANC6 COD_PRODUTO ", "OP_APLIMANC", "COD_MANC6"),
                coluna(" ALTER TABLE OP_APLIMANC    \r ADD COD_MANC7 COD_PRODUTO ", "OP_APLIMANC", "COD_MANC7"),
                coluna(" ALTER TABLE OP_APLIMANC    \r ADD COD_MANC8 COD_PRODUTO ", "OP_APLIMANC", "COD_MANC8"),
                coluna(" ALTER TABLE OP_APLIMANC    \r ADD COD_MANC9 COD_PRODUTO ", "OP_APLIMANC", "COD_MANC9"),
                coluna(" ALTER TABLE OP_APLIMANC  ADD QTD_MANC6 \"QUANTIDADE_2-0\"  ", "OP_APLIMANC", "QTD_MANC6"),
                coluna(" ALTER TABLE OP_APLIMANC \r ADD QTD_MANC7 \"QUANTIDADE_2-0\" ", "OP_APLIMANC", "QTD_MANC7"),
                coluna(" ALTER TABLE OP_APLIMANC \r ADD QTD_MANC8 \"QUANTIDADE_2-0\" ", "OP_APLIMANC", "QTD_MANC8"),
                coluna(" ALTER TABLE OP_APLIMANC \r ADD QTD_MANC9 \"QUANTIDADE_2-0\" ", "OP_APLIMANC", "QTD_MANC9"),
                coluna(" ALTER TABLE OP_APLIMANC \r ADD VR_MANC6 VALORES ", "OP_APLIMANC", "VR_MANC6"),
                coluna(" ALTER TABLE OP_APLIMANC \r ADD VR_MANC7 VALORES ", "OP_APLIMANC", "VR_MANC7"),
                coluna(" ALTER TABLE OP_APLIMANC \r ADD VR_MANC8 VALORES ", "OP_APLIMANC", "VR_MANC8"),
                coluna(" ALTER TABLE OP_APLIMANC \r ADD VR_MANC9 VALORES ", "OP_APLIMANC", "VR_MANC9"),
            }};
}

}  // namespace

// Appends the ten steps of this file in ascending order: 28 to 35, then 37 and 38. Each passoNN
// builds a fresh Step that is moved into out.
void passos28a35_37_38(std::vector<Step>& out) {
    out.push_back(passo28());
    out.push_back(passo29());
    out.push_back(passo30());
    out.push_back(passo31());
    out.push_back(passo32());
    out.push_back(passo33());
    out.push_back(passo34());
    out.push_back(passo35());
    out.push_back(passo37());
    out.push_back(passo38());
}

}  // namespace steps
