// Migration steps 16 to 27.
#include "steps/catalogue.h"

namespace steps {

namespace {

// Wraps one step's number and its items into a Step and appends it to out, so the order of the
// calls below is the order the steps take in out. The items vector is taken by value, which lets
// each call site pass a braced list that builds it in place; it is then moved into the Step rather
// than copied again. No check is made on the number, so a repeated or out-of-order number is
// appended as given.
void passo(std::vector<Step>& out, int numero, std::vector<Item> itens) {
    // Step is built by aggregate initialization, number first and items second. After the move the
    // local itens is left empty and is not read again.
    out.push_back(Step{numero, std::move(itens)});
}

}  // namespace

// Appends steps 16 to 27, twelve in all, one passo call each and in ascending order. Within a step
// the items keep the listed order, and several steps depend on it. Step 16 creates SIM_NAO_TUDO
// before pointing FLUXO_LIBERADO at it. Step 25 copies PESOMETRO aside before the column's domain
// changes, and copies it back before dropping the helper column. Step 27 makes COD_ENTRADA alone
// the key of OP_ENTPNEU before OP_CADPNEU references it, since a foreign key needs a primary or
// unique key on the referenced column. Step 17's probe returns a row only when TAM_LOTE exists and
// MIN_LOTE does not.
void passos16a27(std::vector<Step>& out) {
    // FLUXO_LIBERADO also takes 'T': the column moves onto a domain of its own.
    passo(out, 16,
          {
              dominio(" CREATE DOMAIN SIM_NAO_TUDO AS      \r"
                      "  CHAR(1) CHARACTER SET ISO8859_1   \r"
                      "  CHECK (value IN ('S','N','T'))    \r"
                      "  COLLATE ISO8859_1 ;",
                      "SIM_NAO_TUDO"),
              sistema(" update RDB$RELATION_FIELDS set                   \r"
                      "  RDB$FIELD_SOURCE = 'SIM_NAO_TUDO'               \r"
                      "  where (RDB$FIELD_NAME = 'FLUXO_LIBERADO') and   \r"
                      "  (RDB$RELATION_NAME = 'OP_CADPNEU')",
                      {"ALTER TABLE OP_CADPNEU ALTER COLUMN FLUXO_LIBERADO TYPE SIM_NAO_TUDO"}),
          });

    // TAM_LOTE becomes MIN_LOTE, with MAX_LOTE beside it.
    passo(out, 17,
          {
              quando(sql(" ALTER TABLE OP_PARAM ALTER TAM_LOTE TO MIN_LOTE; "),
                     "SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS"
                     " WHERE RDB$RELATION_NAME = 'OP_PARAM' AND RDB$FIELD_NAME = 'TAM_LOTE')"
                     " AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS"
                     " WHERE RDB$RELATION_NAME = 'OP_PARAM' AND RDB$FIELD_NAME = 'MIN_LOTE')"),
              coluna(" ALTER TABLE OP_PARAM  \r"
                     " ADD MAX_LOTE INTEIRO; ",
                     "OP_PARAM", "MAX_LOTE"),
              preenche(sql(" update op_param                                          \r"
                           " set MAX_LOTE = (SELECT MIN_LOTE FROM OP_PARAM WHERE 1=1) ; "),
                       "OP_PARAM.MAX_LOTE"),
          });

    // Flow check table and the price tables' remark; then the pre-registered flows.
    passo(
        out, 18,
        {
            tabela(" CREATE TABLE OP_OPERVEROPER ( \r"
                   "     CODFLUXO      INTEGER NOT NULL, \r"
                   "     CODOPERR      NUMERIC(3,0) NOT NULL, \r"
                   "     CODOPERVERIF  NUMERIC(3,0) NOT NULL \r"
                   " ); ",
                   "OP_OPERVEROPER"),
            pk(" ALTER TABLE OP_OPERVEROPER ADD CONSTRAINT PK_OP_OPERVEROPER PRIMARY KEY (CODFLUXO, CODOPERR, "
               "CODOPERVERIF); ",
               "OP_OPERVEROPER", "PK_OP_OPERVEROPER"),
            fk(" ALTER TABLE OP_OPERVEROPER ADD CONSTRAINT FK_OP_OPERVEROPER_1 FOREIGN KEY (CODFLUXO) REFERENCES "
               "OP_FLUXO (COD_FLUXO) \r"
               "   USING INDEX FK_OP_OPERVEROPER_OP_FLUX; ",
               "OP_OPERVEROPER", "FK_OP_OPERVEROPER_1"),
            fk(" ALTER TABLE OP_OPERVEROPER ADD CONSTRAINT FK_OP_OPERVEROPER_2 FOREIGN KEY (CODOPERR) REFERENCES "
               "OP_CADOPERACAO (COD_OPERACAO) \r"
               "   USING INDEX FK_OP_OPERVEROPER_CADOPERACAO1; ",
               "OP_OPERVEROPER", "FK_OP_OPERVEROPER_2"),
            fk(" ALTER TABLE OP_OPERVEROPER ADD CONSTRAINT FK_OP_OPERVEROPER_3 FOREIGN KEY (CODOPERVERIF) REFERENCES "
               "OP_CADOPERACAO (COD_OPERACAO) \r"
               "   USING INDEX FK_OP_OPERVEROPER_CADOPERACAO2; ",
               "OP_OPERVEROPER", "FK_OP_OPERVEROPER_3"),
            coluna(" ALTER TABLE SICADTP   ADD OBS_TABELA OBSERVACAO     COLLATE ISO8859_1 ;", "SICADTP", "OBS_TABELA"),
            acao(Action::ChooseFlow),
        });

    // OP_RASPA keyed by COD_RASPA alone; each coverage points at its scraping record.
    passo(out, 19,
          {
              // The old three-column key goes in the same transaction that makes
              // the new one, and only when no two rows share a COD_RASPA.
              troca(" ALTER TABLE OP_RASPA DROP CONSTRAINT PK_OP_RASPA ",
                    " alter table OP_RASPA          \r"
                    "  add constraint PK_OP_RASPA   \r"
                    "  primary key (COD_RASPA)      \r"
                    "  using index PK_OP_RASPA ",
                    "PK_OP_RASPA"),
              // A table that already holds coverages cannot take a NOT NULL
              // column at once: add it, point each coverage at its own scraping
              // record (same tyre and pass, as the stock triggers look it up), then
              // require it. A coverage with no or several such records keeps its
              // null, and the last part becomes the alert. The last two parts run
              // while the column is still nullable, so that a step cut off after
              // the column was added still ends with it required.
              senao(coluna(" ALTER TABLE OP_COBERTURA  \r"
                           "  ADD COD_RASPA COD_RASPA  \r"
                           "  NOT NULL ",
                           "OP_COBERTURA", "COD_RASPA"),
                    Recusa::NulosPresentes, {"ALTER TABLE OP_COBERTURA ADD COD_RASPA COD_RASPA"}),
              preenche(quando(sql("UPDATE OP_COBERTURA C SET C.COD_RASPA = (SELECT MAX(R.COD_RASPA) FROM OP_RASPA R\r"
                                  " WHERE R.COD_PNEU = C.COD_PNEU AND R.REPROCESSO = C.REPROCESSO)\r"
                                  " WHERE (SELECT COUNT(*) FROM OP_RASPA R\r"
                                  " WHERE R.COD_PNEU = C.COD_PNEU AND R.REPROCESSO = C.REPROCESSO) = 1"),
                              colunaAnulavel("OP_COBERTURA", "COD_RASPA")),
                       "OP_COBERTURA.COD_RASPA"),
              exige(quando(sql("ALTER TABLE OP_COBERTURA ALTER COD_RASPA SET NOT NULL"),
                           colunaAnulavel("OP_COBERTURA", "COD_RASPA")),
                    "OP_COBERTURA.COD_RASPA"),
              exige(fk(" alter table OP_COBERTURA                     \r"
                       "  add constraint FK_OP_COBERTURA_OP_RASPA     \r"
                       "  foreign key (COD_RASPA)                     \r"
                       "  references OP_RASPA(COD_RASPA)              \r"
                       "  using index FK_OP_COBERTURA_OP_RASPA1 ",
                       "OP_COBERTURA", "FK_OP_COBERTURA_OP_RASPA"),
                    "FK_OP_COBERTURA_OP_RASPA"),
              sistema(" update RDB$RELATION_FIELDS set                 \r"
                      "  RDB$NULL_FLAG = NULL                          \r"
                      "  where (RDB$FIELD_NAME = 'COD_PREMOLD') and  \r"
                      "  (RDB$RELATION_NAME = 'OP_RASPA') ",
                      {"ALTER TABLE OP_RASPA ALTER COD_PREMOLD DROP NOT NULL"}),
          });

    // Counter of reprocessing passes on the tyre.
    passo(out, 20,
          {
              coluna(" ALTER TABLE OP_CADPNEU    \r"
                     "  ADD REP_TOT_ATU INTEIRO  \r"
                     "  DEFAULT 0  ",
                     "OP_CADPNEU", "REP_TOT_ATU"),
          });

    // Sizes of an accessory follow it on delete and update.
    passo(out, 21,
          {
              troca(" ALTER TABLE OP_ACESXMED DROP CONSTRAINT FK_OP_ACESXMED_OP_ACESSORIOS ",
                    " ALTER TABLE OP_ACESXMED \r"
                    " ADD CONSTRAINT FK_OP_ACESXMED_OP_ACESSORIOS \r"
                    " FOREIGN KEY (COD_ACES) \r"
                    " REFERENCES OP_ACESSORIOS(COD_ACES) \r"
                    " ON DELETE CASCADE \r"
                    " ON UPDATE CASCADE \r"
                    " USING INDEX FK_OP_ACESXMED_1 ",
                    "FK_OP_ACESXMED_OP_ACESSORIOS"),
              troca(" ALTER TABLE OP_ACESXMED DROP CONSTRAINT FK_OP_ACESXMED_OP_MEDIDA ",
                    " ALTER TABLE OP_ACESXMED \r"
                    " ADD CONSTRAINT FK_OP_ACESXMED_OP_MEDIDA \r"
                    " FOREIGN KEY (COD_MED) \r"
                    " REFERENCES OP_MEDIDA(COD_MEDIDA) \r"
                    " ON DELETE CASCADE \r"
                    " ON UPDATE CASCADE \r"
                    " USING INDEX FK_OP_ACESXMED_2 ",
                    "FK_OP_ACESXMED_OP_MEDIDA"),
          });

    // SICADTP numbering trigger switched off.
    passo(out, 22,
          {
              // Stored inactive: the rows are no longer numbered on insert.
              sql("CREATE OR ALTER trigger sicadtp_sr for sicadtp\r"
                  "inactive before insert position 0\r"
                  "AS\r"
                  "begin\r"
                  "  if ((new.sr_recno is null) or (new.sr_recno = 0)) then\r"
                  "    new.sr_recno = gen_id(sicadtp, 0);\r"
                  "  -- if ((new.codigo_tp is null) or (new.codigo_tp = 0)) then\r"
                  "  --   new.codigo_tp = new.sr_recno;\r"
                  "end"),
          });

    // Multiple-flow switch, off.
    passo(out, 23,
          {
              coluna(" ALTER TABLE OP_PARAM \r"
                     " ADD FLUXO_MULTIPLO SIM_NAO_NPADRAO \r"
                     " COLLATE ISO8859_1 ",
                     "OP_PARAM", "FLUXO_MULTIPLO"),
              sql(" update op_param pm          \r"
                  " set pm.fluxo_multiplo = 'N' "),
          });

    // Flow checks go with their flow or operation.
    passo(out, 24,
          {
              troca(" ALTER TABLE OP_OPERVEROPER DROP CONSTRAINT FK_OP_OPERVEROPER_1 ",
                    " alter table OP_OPERVEROPER \r"
                    " add constraint FK_OP_OPERVEROPER_1 \r"
                    " foreign key (CODFLUXO) \r"
                    " references OP_FLUXO(COD_FLUXO) \r"
                    " on delete CASCADE \r"
                    " using index FK_OP_OPERVEROPER_OP_FLUX ",
                    "FK_OP_OPERVEROPER_1"),
              troca(" ALTER TABLE OP_OPERVEROPER DROP CONSTRAINT FK_OP_OPERVEROPER_2 ",
                    " alter table OP_OPERVEROPER \r"
                    " add constraint FK_OP_OPERVEROPER_2 \r"
                    " foreign key (CODOPERR) \r"
                    " references OP_CADOPERACAO(COD_OPERACAO) \r"
                    " on delete CASCADE \r"
                    " using index FK_OP_OPERVEROPER_CADOPERACAO1 ",
                    "FK_OP_OPERVEROPER_2"),
              troca(" ALTER TABLE OP_OPERVEROPER DROP CONSTRAINT FK_OP_OPERVEROPER_3 ",
                    " alter table OP_OPERVEROPER \r"
                    " add constraint FK_OP_OPERVEROPER_3 \r"
                    " foreign key (CODOPERVERIF) \r"
                    " references OP_CADOPERACAO(COD_OPERACAO) \r"
                    " on delete CASCADE \r"
                    " using index FK_OP_OPERVEROPER_CADOPERACAO2 ",
                    "FK_OP_OPERVEROPER_3"),
          });

    // PESOMETRO widened to five decimals; running clients are told to shut down meanwhile.
    passo(out, 25,
          {
              acao(Action::MarkerOn),
              dominio(" CREATE DOMAIN PESOMETRO2 AS \r"
                      " NUMERIC(10,5)",
                      "PESOMETRO2"),
              sql(" COMMENT ON DOMAIN PESOMETRO2 IS ''"),
              coluna(" ALTER TABLE OP_ACESSORIOS\r"
                     " ADD PESOMETRO2 PESOMETRO2",
                     "OP_ACESSORIOS", "PESOMETRO2"),
              sql(" update op_acessorios a\r"
                  " set a.pesometro2 = a.pesometro"),
              sistema(" update RDB$RELATION_FIELDS set\r"
                      " RDB$FIELD_SOURCE = 'PESOMETRO2'\r"
                      " where (RDB$FIELD_NAME = 'PESOMETRO') and\r"
                      " (RDB$RELATION_NAME = 'OP_ACESSORIOS')",
                      {"ALTER TABLE OP_ACESSORIOS ALTER COLUMN PESOMETRO TYPE PESOMETRO2"}),
              sql(" update op_acessorios a\r"
                  " set  a.pesometro = a.pesometro2"),
              sql("ALTER TABLE OP_ACESSORIOS DROP PESOMETRO2"),
              acao(Action::MarkerOff),
          });

    // Serial of the tyre's invoice; bonding weight per metre against a perimeter in mm.
    passo(out, 26,
          {
              coluna(" ALTER TABLE OP_CADPNEU  \r"
                     " ADD SER_NO_NF CHAR3     \r"
                     " COLLATE ISO8859_1  ",
                     "OP_CADPNEU", "SER_NO_NF"),
              sql("CREATE OR ALTER trigger op_aplic_lig_ai0 for op_aplic_lig\r"
                  "active after insert position 0\r"
                  "AS\r"
                  "declare variable coditemLigacao varchar(14);\r"
                  "declare variable qtdligacao real;\r"
                  "declare variable custMedioliagacao real;\r"
                  "declare variable BaixaAutomatica char(1);\r"
                  "begin\r"
                  "  select BAIXA_ESTOQ from op_param    INTO : BaixaAutomatica;\r"
                  "  if (:BaixaAutomatica='S') then\r"
                  "  begin\r"
                  "    /* o perimetro eh digitado em milimetros e o peso da ligacao eh por metro\r"
                  "       mm   cm  dc  m\r"
                  "       1000  100  10  1 */\r"
                  "    select distinct coalesce(a.pesometro,0) * r.PERIMETRO / 1000 qtdligacao, a.cod_item CODLIGACAO, "
                  "coalesce(CL.VR_CUSTO,0)\r"
                  "    from op_raspa r\r"
                  "    inner join  op_cadpneu      C  on C.cod_pneu     = R.cod_pneu\r"
                  "    INNER join  op_acessorios   a  on a.cod_aces     = new.cod_ligacao\r"
                  "    INNER JOIN  ITEM            IL ON IL.CODITEM     = A.cod_item\r"
                  "    LEFT  join  op_cust_prod    cL on cL.COD_CUS=iL.TAB_CUST and (NEW.DATA BETWEEN CL.data_ini and "
                  "CL.data_FIM)\r"
                  "    where  r.cod_pneu     = new.cod_pneu and r.reprocesso = new.reprocesso\r"
                  "    into :qtdligacao, :coditemLigacao, :custMedioliagacao;\r"
                  "\r"
                  "    if (:coditemLigacao is not null) then\r"
                  "      insert into op_movimcf (coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, "
                  "efetuado, data, hora)\r"
                  "      values (:coditemLigacao, :qtdligacao, :custMedioliagacao, new.cod_pneu, 265, new.cod_lig, "
                  "'N', current_date, current_time);\r"
                  "    -- A BAIXA DO ESTOQUE EH REALIZADA NAS TRIGGERS DO MOVIMCF\r"
                  "  end\r"
                  "end"),
          });

    // Band weight limits, intake keyed by COD_ENTRADA alone, tyres per autoclave.
    passo(out, 27,
          {
              dominio(" CREATE DOMAIN LIMIT_PESO_BAND AS \r"
                      " NUMERIC(10,5) ",
                      "LIMIT_PESO_BAND"),
              coluna(" ALTER TABLE OP_PARAM              \r"
                     " ADD PESO_BAND_INI LIMIT_PESO_BAND ",
                     "OP_PARAM", "PESO_BAND_INI"),
              coluna(" ALTER TABLE OP_PARAM              \r"
                     " ADD PESO_BAND_FIM LIMIT_PESO_BAND ",
                     "OP_PARAM", "PESO_BAND_FIM"),
              // The old key (COD_ENTRADA, NUMCOLETA) goes with the making of the new one.
              troca(" ALTER TABLE OP_ENTPNEU DROP CONSTRAINT PK_OP_ENTPNEU ",
                    " alter table OP_ENTPNEU \r"
                    " add constraint PK_OP_ENTPNEU \r"
                    " primary key (COD_ENTRADA) \r"
                    " using index PK_OP_ENTPNEU ",
                    "PK_OP_ENTPNEU"),
              exige(fk(" alter table OP_CADPNEU \r"
                       " add constraint FK_OP_CADPNEU_OP_ENTPNEU \r"
                       " foreign key (COD_ENTRADA) \r"
                       " references OP_ENTPNEU(COD_ENTRADA) \r"
                       " on delete CASCADE \r"
                       " using index FK_OP_CADPNEU_OP_ENTPNEU1 ",
                       "OP_ENTPNEU", "FK_OP_CADPNEU_OP_ENTPNEU"),
                    "FK_OP_CADPNEU_OP_ENTPNEU"),
              coluna(" ALTER TABLE OP_AUTOCLAVE \r"
                     " ADD QTD_PNEU QUANTIDADE ",
                     "OP_AUTOCLAVE", "QTD_PNEU", "QUANTIDADE"),
              acao(Action::Notice, "Favor cadastrar a quantidade máxima de pneus para cada autoclave!"),
          });
}

}  // namespace steps
