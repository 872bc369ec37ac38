ALTER PROCEDURE ATUALIZA_MOVIM
AS
begin
  /* single-item invoices: TIPO_REG 3 */
  update movim m set
    m.serie = (select distinct n.serie_nf from sinfu1 n
               where n.codigo_nf = m.nf and n.data_nf = m.datmov
                 and n.natoper_nf = m.tipomov and n.codcli_nf = m.codfor),
    m.no_reg = (select first 1 distinct n.no_reg from sinfu1 n
                where n.codigo_nf = m.nf and n.data_nf = m.datmov
                  and n.natoper_nf = m.tipomov and n.codcli_nf = m.codfor),
    m.tipo_reg = (select 3 from sinfu1 n
                  where n.codigo_nf = m.nf and n.data_nf = m.datmov
                    and n.natoper_nf = m.tipomov and n.codcli_nf = m.codfor)
  where m.no_reg is null;
  /* invoices: TIPO_REG 2 */
  update movim m set
    m.serie = (select distinct n.serie_nf from sinf n
               where n.codigo_nf = m.nf and n.data_nf = m.datmov),
    m.no_reg = (select first 1 distinct n.no_reg from sinf n
                where n.codigo_nf = m.nf and n.data_nf = m.datmov),
    m.tipo_reg = (select 2 from sinf n
                  where n.codigo_nf = m.nf and n.data_nf = m.datmov)
  where m.no_reg is null;
  /* incoming invoices: TIPO_REG 1 (series by entry date) */
  update movim m set
    m.serie = (select distinct n.serie_nf from sinfent2 n
               where n.tp_mov_nf = m.tipomov and n.numero_nf = m.nf
                 and n.cod_for_nf = m.codfor and n.dt_ent_nf = m.datmov),
    m.no_reg = (select first 1 distinct n.codigo_nf from sinfent2 n
                where n.tp_mov_nf = m.tipomov and n.numero_nf = m.nf
                  and n.cod_for_nf = m.codfor and n.data_nf = m.datmov),
    m.tipo_reg = (select distinct 1 from sinfent2 n
                  where n.tp_mov_nf = m.tipomov and n.numero_nf = m.nf
                    and n.cod_for_nf = m.codfor and n.data_nf = m.datmov)
  where m.no_reg is null;
  /* sales orders: TIPO_REG 5 */
  update movim m set
    m.serie = (select distinct ' ' from sipvenda p
               where p.cod_tm_pve = m.tipomov and p.data_pve = m.datmov
                 and p.codigo_pve = m.nf and p.cdcli_pve = m.codfor),
    m.no_reg = (select first 1 distinct p.codigo_pve from sipvenda p
                where p.cod_tm_pve = m.tipomov and p.data_pve = m.datmov
                  and p.codigo_pve = m.nf and p.cdcli_pve = m.codfor),
    m.tipo_reg = (select distinct 5 from sipvenda p
                  where p.cod_tm_pve = m.tipomov and p.data_pve = m.datmov
                    and p.codigo_pve = m.nf and p.cdcli_pve = m.codfor)
  where m.no_reg is null;
  /* consumer invoices: TIPO_REG 4 */
  update movim m set
    m.serie = (select distinct n.serie_nf from sinfum n
               where n.natoper_nf = m.tipomov and n.data_nf = m.datmov
                 and n.codigo_nf = m.nf and n.codcli_nf = m.codfor),
    m.no_reg = (select first 1 distinct n.codigo_nf from sinfum n
                where n.natoper_nf = m.tipomov and n.data_nf = m.datmov
                  and n.codigo_nf = m.nf and n.codcli_nf = m.codfor),
    m.tipo_reg = (select distinct 4 from sinfum n
                  where n.natoper_nf = m.tipomov and n.data_nf = m.datmov
                    and n.codigo_nf = m.nf and n.codcli_nf = m.codfor)
  where m.no_reg is null;
  /* no document found: mark as looked at, unless a seller may still bill it */
  update movim set serie = '', tipo_reg = 0, no_reg = 0
  where no_reg is null and vendedor is null;
  suspend;
END^

ALTER PROCEDURE P_CRIA_TABELA (
    TAB_NAME VARCHAR(500) NOT NULL,
    COL_NAME VARCHAR(500) NOT NULL,
    DATA_TYPE VARCHAR(500) NOT NULL)
AS
begin
  if (not exists(select 1 from rdb$relation_fields
                 where rdb$relation_name = :tab_name
                   and rdb$field_name = :col_name)) then
    /* names go in as quoted identifiers; doubling their quotes keeps them inside */
    execute statement 'ALTER TABLE "' || replace(:tab_name, '"', '""') || '" ADD "'
                      || replace(:col_name, '"', '""') || '" ' || :data_type;
  suspend;
END^
