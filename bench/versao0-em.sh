#!/bin/bash
# One upgrade of a version-0 database as a plant runs it: a fresh folder with
# copies of the database and of its security database, ToRv.ini naming the
# embedded engine or the server on this machine, then `--verificar`,
# `--estado` and every table's rows (bench/conta-linhas.sh) of the result.
# For comparing one upgrade between systems (a Firebird 3 file upgraded on
# Firebird 3 and on Firebird 4).
#   bench/versao0-em.sh CVTORV V0.fdb QXPLENUC.FDB embutido|servidor PASTA
set -eu
exe=$1; v0=$2; qx=$3; modo=$4; dir=$5
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dir" && mkdir -p "$dir"
cp "$v0" "$dir/db.fdb"
cp "$qx" "$dir/QXPLENUC.FDB"
servidor=
if [ "$modo" = servidor ]; then
    servidor=localhost
    chown -R firebird:firebird "$dir"
fi
printf '[DATABASE]\nDIRETORIO=%s\nSERVIDOR=%s\n' "$dir/db.fdb" "$servidor" >"$dir/ToRv.ini"
t0=$(date +%s.%N)
rc=0
"$exe" --console --dir "$dir" --fluxo 0 </dev/null >"$dir/saida" 2>&1 || rc=$?
t1=$(date +%s.%N)
echo "execucao: saida $rc em $(echo "$t1 - $t0" | bc) s"
rc=0
"$exe" --console --verificar --dir "$dir" </dev/null >"$dir/verificar" 2>&1 || rc=$?
echo "verificar: saida $rc"
head -2 "$dir/verificar"
"$exe" --console --estado --dir "$dir" </dev/null 2>&1 | head -4
alvo=$dir/db.fdb
[ "$modo" = servidor ] && alvo=localhost:$alvo
"$here/bench/conta-linhas.sh" "$alvo" >"$dir/linhas"
echo "linhas: $(wc -l <"$dir/linhas") tabelas, $(awk '{ s += $2 } END { print s }' "$dir/linhas") linhas"
