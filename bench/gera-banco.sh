#!/bin/bash
# Writes a version-0 database of plant size: the baseline schema and N tyres
# with their production rows (intake every 5 tyres, scraping, band
# preparation, coverage, curing, one bonding accessory per tyre, two stock
# movements per tyre). Clean data: every key and foreign key the steps add
# holds, each coverage has exactly one scraping record of its tyre and pass.
# Loaded with forced writes off, then switched back on, as a plant's file is.
#   bench/gera-banco.sh N OUT.fdb          (embedded engine; OUT must not exist)
set -eu
n=$1; out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
[ -e "$out" ] && { echo "gera-banco: $out already exists" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/tools/baseline-for-isql.sh" "$work/base.sql"

echo "create database '$out' user 'SYSDBA' page_size 4096 default character set ISO8859_1;" |
    isql-fb -q -ch ISO8859_1
gfix -write async "$out"
isql-fb -q -bail -ch ISO8859_1 -user SYSDBA -i "$work/base.sql" "$out" >/dev/null

# One loop per table, each committed on its own.
cat >"$work/linhas.sql" <<EOF
SET TERM ^ ;
insert into clientes (codigo_cli, nome_cli, usuario) values (1, 'CLIENTE', 'BENCH')^
insert into vendedor (codigo_ven, sr_recno) values (1, 1)^
insert into siestpro (codigo_pro, sr_recno) values (1, 1)^
insert into siestuni (codigo_uni, sr_recno, usuario) values ('UN', 1, 'BENCH')^
insert into item (coditem, sr_recno, descricao, usuario, codtribut, tp_produto, vendanorm, vendax, preco_ent,
  preco_min, preco_max) values ('PM-1', 1, 'PREMOLDADO', 'BENCH', 0, '1', 0, 0, 0, 0, 0)^
insert into item (coditem, sr_recno, descricao, usuario, codtribut, tp_produto, vendanorm, vendax, preco_ent,
  preco_min, preco_max) values ('LIG-1', 2, 'LIGACAO', 'BENCH', 0, '1', 0, 0, 0, 0, 0)^
insert into op_tpborra (cod_borra, desc_borra) values (1, 'BORRACHA')^
insert into op_desenho (cod_desenho, cod_tpborra, desc_desenho) values (1, 1, 'DESENHO')^
insert into op_fornecedmp (cod_fornecedmp, descricao) values (1, 'FORNECEDOR')^
insert into op_fabricante (cod_fabric, nome_fabric) values (1, 'FABRICANTE')^
insert into op_tppneu (cod_tp, desc_tp) values (1, 'TIPO')^
insert into op_medida (cod_medida, desc_medida, pesosaida, cod_tppneu) values (1, 'MEDIDA', 1, 1)^
insert into op_modelo (cod_modelo, cod_fabricante, desc_modelo) values (1, 1, 'MODELO')^
insert into op_premold (cod_premold, cod_prod, cod_des, cod_for, cod_medida, desc_premold, largbanda, complem,
  compbanda, numbanrolo, pesobanda, pesorolo) values (1, 'PM-1', 1, 1, 'UN', 'PREMOLDADO', 220, 1, 2.6, 10, 1.2, 12)^
insert into op_maqraspa (cod_maq, desc_maq) values (1, 'RASPADEIRA')^
insert into op_roletadeira (cod_rolet, desc_rolet) values (1, 'ROLETADEIRA')^
insert into op_autoclave (cod_autoclave, desc_autoclave, numpasini, numpasatual) values (1, 'AUTOCLAVE', 0, 0)^
COMMIT^
execute block as
declare i integer = 1;
begin
  while (i <= $n) do begin
    insert into op_entpneu (cod_entrada, numcoleta, cod_cli, cod_vendedor, cod_repre, vrunitcarca, qtdpneu,
      dtemissao, dtentrada, nfremessa, cod_usuario, data, hora, nome_usuario, cod_nucleo)
    values (:i, :i, 1, 1, 1, 10, 5, dateadd(-mod(:i, 900) day to date '2026-01-01'),
      dateadd(-mod(:i, 900) day to date '2026-01-01'), 'N', 1, date '2026-01-01', time '08:00', 'BENCH', 0);
    i = i + 1;
  end
end^
COMMIT^
execute block as
declare i integer = 1;
begin
  while (i <= $n) do begin
    insert into op_acessorios (cod_aces, desc_aces, cod_item, tipo_aces, pesometro, dt_entra, cod_formp)
    values (:i, 'LIGACAO ' || :i, 'LIG-1', 5, 0.125 + mod(:i, 7) / 1000.0, date '2025-01-01', 1);
    i = i + 1;
  end
end^
COMMIT^
execute block as
declare i integer = 1;
begin
  while (i <= $n) do begin
    insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, cod_medida,
      cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso, cod_premold, operacao)
    values (:i, (:i + 4) / 5, (:i + 4) / 5, 'P' || :i, 1, 1, 1, 1, 1, 1, 1, 1, 1, 290);
    i = i + 1;
  end
end^
COMMIT^
execute block as
declare i integer = 1;
begin
  while (i <= $n) do begin
    insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario,
      data, hora, nome_usuario)
    values (:i, :i, 1, 1, 2500 + mod(:i, 300), 20, 1, 1, date '2026-01-02', time '09:00', 'BENCH');
    i = i + 1;
  end
end^
COMMIT^
execute block as
declare i integer = 1;
begin
  while (i <= $n) do begin
    insert into op_prepbanda (cod_prepbanda, cod_pneu, reprocesso, cod_for, cod_premold, cod_lote1, cod_usuario,
      data, hora, nome_usuario)
    values (:i, :i, 1, 1, 1, 1, 1, date '2026-01-02', time '10:00', 'BENCH');
    i = i + 1;
  end
end^
COMMIT^
execute block as
declare i integer = 1;
begin
  while (i <= $n) do begin
    insert into op_cobertura (cod_cob, cod_pneu, reprocesso, numroleta, lote1, cod_usuario, data, hora,
      cod_ligacao, nome_usuario)
    values (:i, :i, 1, 1, 1, 1, date '2026-01-02', time '11:00', :i, 'BENCH');
    i = i + 1;
  end
end^
COMMIT^
execute block as
declare i integer = 1;
begin
  while (i <= $n) do begin
    insert into op_vulca (cod_vulca, cod_pneu, reprocesso, cod_auto, num_ordem, cod_usuario, data, hora,
      nome_usuario, encerrado)
    values (:i, :i, 1, 1, :i, 1, date '2026-01-03', time '12:00', 'BENCH', 'S');
    i = i + 1;
  end
end^
COMMIT^
execute block as
declare i integer = 1;
begin
  while (i <= $n) do begin
    insert into op_movimcf (cod_mov, coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, efetuado,
      data, hora)
    values (2 * :i - 1, 'PM-1', 6.24, 3.5, :i, 270, :i, 'S', date '2026-01-02', time '11:00');
    insert into op_movimcf (cod_mov, coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, efetuado,
      data, hora)
    values (2 * :i, 'LIG-1', 0.31, 8.0, :i, 270, :i, 'S', date '2026-01-02', time '11:00');
    i = i + 1;
  end
end^
COMMIT^
SET TERM ; ^
set generator gen_op_entpneu_id to $n;
set generator gen_op_acessorios_id to $n;
set generator gen_op_cadpneu_id to $n;
set generator gen_op_raspa_id to $n;
set generator gen_op_prepbanda_id to $n;
set generator gen_op_cobertura_id to $n;
set generator gen_op_vulca_id to $n;
set generator gen_op_movimcf_id to $((2 * n));
commit;
EOF
isql-fb -q -bail -ch ISO8859_1 -user SYSDBA -i "$work/linhas.sql" "$out"
gfix -write sync "$out"
echo "$out: $n pneus, $(du -m "$out" | cut -f1) MB"
