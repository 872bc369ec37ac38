#!/bin/bash
# Soak of the service layer with the machine loaded (two CPU-bound processes):
#   bench/soak-servicos.sh [build-dir] [runs] [rounds]   (defaults: build 90 30)
# 1. <runs> runs of the program on the embedded engine, three at a time on
#    separate databases at version 44 (a backup, then one step), each bounded
#    by `timeout 300`: prints the slowest run and how many passed 60 s.
# 2. <rounds> backups and restores in a row through the service layer, on the
#    embedded engine and through the server on localhost.
# Run as root (the server's user must reach the work folder). Not part of CI.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-90}
rounds=${3:-30}
work=$(mktemp -d /tmp/cvtorv-soak.XXXXXX)
chmod 777 "$work"
hogs=()
cleanup() {
    for h in "${hogs[@]}"; do kill "$h" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A template at version 44 with a table of 400,000 rows, so that each backup
# takes a while: built on the embedded engine, upgraded once, set back to 44.
"$build/bench/bench_criacao" "$work/modelo.fdb" >/dev/null
mkdir -p "$work/m"
printf '[DATABASE]\nDIRETORIO=%s\nSERVIDOR=\nCOPIA=0\n' "$work/modelo.fdb" >"$work/m/ToRv.ini"
isql-fb -q <<SQL
create database '$work/m/QXPLENUC.FDB' page_size 4096 default character set ISO8859_1;
create table uctabrights (uciduser integer, ucmodule varchar(50), uccompname varchar(127));
commit;
SQL
"$build/cvtorv" --console --dir "$work/m" --fluxo 0 >/dev/null
isql-fb -q "$work/modelo.fdb" <<'SQL'
create table soak_linhas (id integer, a integer, b varchar(8));
commit;
insert into soak_linhas select a.r * 1000 + b.r, b.r, 'x'
  from (with recursive n(r) as (select 1 from rdb$database union all select r + 1 from n where r < 400) select r from n) a,
       (with recursive m(r) as (select 1 from rdb$database union all select r + 1 from m where r < 1000) select r from m) b;
update op_param set ver_cv = 44;
commit;
SQL
chown firebird:firebird "$work/modelo.fdb"
echo "modelo: $(stat -c %s "$work/modelo.fdb") bytes; núcleos: $(nproc); carga antes: $(cut -d' ' -f1-3 /proc/loadavg)"

for _ in 1 2; do sh -c 'while :; do :; done' & hogs+=($!); done

# 1. The program, three at a time (none when <runs> is 0).
run_one() {  # $1 slot, $2 run number
    local d="$work/s$1-$2"
    mkdir -p "$d"
    cp "$work/modelo.fdb" "$d/TORV.FDB"
    cp "$work/m/QXPLENUC.FDB" "$d/"
    printf '[DATABASE]\nDIRETORIO=%s\nSERVIDOR=\n' "$d/TORV.FDB" >"$d/ToRv.ini"
    local t0 t1 st=0
    t0=$(date +%s.%N)
    timeout 300 "$build/cvtorv" --console --dir "$d" --fluxo 0 >"$d/out" 2>&1 </dev/null || st=$?
    t1=$(date +%s.%N)
    local fbk
    fbk=$(ls "$d"/TORV.FDB.v44.*.fbk 2>/dev/null | wc -l)
    printf '%s %d %.2f %s\n' "$1-$2" "$st" "$(echo "$t1 - $t0" | bc -l)" "$fbk" >>"$work/runs.txt"
    [ "$st" = 0 ] && rm -rf "$d"
}
if [ "$runs" -gt 0 ]; then
for slot in 1 2 3; do
    (for i in $(seq "$slot" 3 "$runs"); do run_one "$slot" "$i"; done) &
done
for _ in 1 2 3; do wait -n; done
sort -k3 -n -r "$work/runs.txt" | head -3 | sed 's/^/mais lentas (execução status segundos cópias): /'
awk -v n="$runs" '{ if ($2 != 0) f++; if ($3 > 60) l++; if ($3 > m) m = $3; s += $3; if ($4 != 1) c++ }
    END { printf "execuções: %d de %d; status diferente de 0: %d; acima de 60 s: %d; sem exatamente uma cópia: %d; máx %.2f s; média %.2f s\n", NR, n, f, l, c, m, s / NR }' "$work/runs.txt"
echo "carga durante: $(cut -d' ' -f1-3 /proc/loadavg)"
fi

# 2. Backups and restores in a row, embedded and through the server.
cp "$work/modelo.fdb" "$work/e.fdb"
cp "$work/modelo.fdb" "$work/s.fdb"
chown firebird:firebird "$work/s.fdb"
timeout 1800 "$build/bench/bench_servicos" "" "$work/e.fdb" "$work" "$rounds" | tail -1
timeout 1800 "$build/bench/bench_servicos" localhost "$work/s.fdb" "$work" "$rounds" | tail -1
echo "carga no fim: $(cut -d' ' -f1-3 /proc/loadavg)"
