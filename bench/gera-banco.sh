#!/bin/bash
# Writes a version-0 database of plant size: the baseline schema and N tyres
# with their production rows, in one of two shapes (-f):
#   uniforme  intake every 5 tyres, one pass per tyre (scraping, band
#             preparation, coverage, curing, one bonding accessory, two stock
#             movements), each table loaded on its own. Clean data: every key
#             and foreign key the steps add holds, each coverage has exactly
#             one scraping record of its tyre and pass.
#   variada   the rows as a plant writes them, tyre by tyre, so that the tables'
#             pages interleave: about 3 tyres per intake, scattered; 1 to 3
#             passes per tyre (5 in 3 on average), each with its scraping, band
#             preparation, accessory, coverage, curing on one of 12 autoclaves,
#             autoclave closing record and two stock movements; the rows the
#             steps must fill or cannot: one coverage in 97 tyres has no
#             scraping record of its pass and one tyre in 89 has two for its
#             first pass (step 19 fills every other coverage and reports
#             these), and the autoclaves' pass counters disagree with the
#             history (step 30 recounts them).
# Loaded with forced writes off, then switched back on, as a plant's file is.
#   bench/gera-banco.sh [-f uniforme|variada] N OUT.fdb   (embedded engine; OUT must not exist)
set -eu
forma=uniforme
while getopts "f:" o; do
    case $o in
        f) forma=$OPTARG ;;
        *) sed -n '2,21p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
case $forma in uniforme | variada) ;; *) echo "gera-banco: unknown shape $forma" >&2; exit 2 ;; esac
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

# The reference rows both shapes share.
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
EOF
# The second shape's tyres cure in twelve autoclaves whose counters lag behind.
[ "$forma" = variada ] && for a in $(seq 2 12); do
    echo "insert into op_autoclave (cod_autoclave, desc_autoclave, numpasini, numpasatual) values ($a, 'AUTOCLAVE $a', 0, $a)^"
done >>"$work/linhas.sql"
cat >>"$work/linhas.sql" <<EOF
COMMIT^
EOF

# The first shape: one loop per table, each committed on its own.
if [ "$forma" = uniforme ]; then
    cat >>"$work/linhas.sql" <<EOF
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
else
    m=$(((n + 2) / 3))
    cat >>"$work/linhas.sql" <<EOF
execute block as
declare i integer = 1;
begin
  while (i <= $m) do begin
    insert into op_entpneu (cod_entrada, numcoleta, cod_cli, cod_vendedor, cod_repre, vrunitcarca, qtdpneu,
      dtemissao, dtentrada, nfremessa, cod_usuario, data, hora, nome_usuario, cod_nucleo)
    values (:i, :i, 1, 1, 1, 10, 3, dateadd(-mod(:i, 900) day to date '2026-01-01'),
      dateadd(-mod(:i, 900) day to date '2026-01-01'), 'N', 1, date '2026-01-01', time '08:00', 'BENCH', 0);
    i = i + 1;
  end
end^
COMMIT^
EOF
    # Tyre by tyre, in blocks of 100,000 committed on their own.
    for ((a = 1; a <= n; a += 100000)); do
        b=$((a + 99999 < n ? a + 99999 : n))
        cat >>"$work/linhas.sql" <<EOF
execute block as
declare i integer = $a;
declare k integer;
declare r integer;
declare e integer;
declare d date;
declare cob integer;
declare aces integer;
begin
  while (i <= $b) do begin
    k = 1 + iif(mod(i, 2) = 0, 1, 0) + iif(mod(i, 6) = 0, 1, 0);
    e = 1 + mod(cast(i as bigint) * 7919, $m);
    insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, cod_medida,
      cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso, cod_premold, operacao)
    values (:i, :e, :e, 'P' || :i, 1, 1, 1, 1, 1, 1, 1, :k, 1, 290);
    r = 1;
    while (r <= k) do begin
      d = dateadd(-mod(i + 37 * r, 900) day to date '2026-01-01');
      if (not (mod(i, 97) = 0 and r = k)) then
        insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario,
          data, hora, nome_usuario)
        values (gen_id(gen_op_raspa_id, 1), :i, :r, 1, 2500 + mod(:i, 300), 20, 1, 1, :d, time '09:00', 'BENCH');
      if (mod(i, 89) = 0 and r = 1) then
        insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario,
          data, hora, nome_usuario)
        values (gen_id(gen_op_raspa_id, 1), :i, :r, 1, 2600, 20, 1, 1, :d, time '09:30', 'BENCH');
      insert into op_prepbanda (cod_prepbanda, cod_pneu, reprocesso, cod_for, cod_premold, cod_lote1, cod_usuario,
        data, hora, nome_usuario)
      values (gen_id(gen_op_prepbanda_id, 1), :i, :r, 1, 1, 1, 1, :d, time '10:00', 'BENCH');
      aces = gen_id(gen_op_acessorios_id, 1);
      insert into op_acessorios (cod_aces, desc_aces, cod_item, tipo_aces, pesometro, dt_entra, cod_formp)
      values (:aces, 'LIGACAO ' || :aces, 'LIG-1', 5, 0.125 + mod(:aces, 7) / 1000.0, :d, 1);
      cob = gen_id(gen_op_cobertura_id, 1);
      insert into op_cobertura (cod_cob, cod_pneu, reprocesso, numroleta, lote1, cod_usuario, data, hora,
        cod_ligacao, nome_usuario)
      values (:cob, :i, :r, 1, 1, 1, :d, time '11:00', :aces, 'BENCH');
      insert into op_vulca (cod_vulca, cod_pneu, reprocesso, cod_auto, num_ordem, cod_usuario, data, hora,
        nome_usuario, encerrado)
      values (gen_id(gen_op_vulca_id, 1), :i, :r, 1 + mod(:i + :r, 12), :cob, 1, :d, time '12:00', 'BENCH', 'S');
      insert into op_encautcla (cod_enc, cod_pneu, reprocesso, cod_auto, cod_usuario, data, hora, nome_usuario)
      values (gen_id(gen_op_encautcla_id, 1), :i, :r, 1 + mod(:i + :r, 12), 1, :d, time '13:00', 'BENCH');
      insert into op_movimcf (cod_mov, coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, efetuado,
        data, hora)
      values (gen_id(gen_op_movimcf_id, 1), 'PM-1', 6.24, 3.5, :i, 270, :cob, 'S', :d, time '11:00');
      insert into op_movimcf (cod_mov, coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, efetuado,
        data, hora)
      values (gen_id(gen_op_movimcf_id, 1), 'LIG-1', 0.31, 8.0, :i, 270, :cob, 'S', :d, time '11:00');
      r = r + 1;
    end
    i = i + 1;
  end
end^
COMMIT^
EOF
    done
    cat >>"$work/linhas.sql" <<EOF
SET TERM ; ^
set generator gen_op_entpneu_id to $m;
set generator gen_op_cadpneu_id to $n;
commit;
EOF
fi
isql-fb -q -bail -ch ISO8859_1 -user SYSDBA -i "$work/linhas.sql" "$out"
gfix -write sync "$out"
echo "$out: $n pneus ($forma), $(du -m "$out" | cut -f1) MB"
