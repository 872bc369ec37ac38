#!/bin/bash
# Upgrading a plant-sized database from version 0: the program against
# isql-fb running the same statements in place, on fresh copies of one golden
# file, the ways taking turns round by round so that the machine's noise hits
# them alike.
#   bench/run-planta.sh [-n TYRES] [-r ROUNDS] [-i IOPS] [-m "padrao local isql"] [-b BUILD]
# Ways: padrao = the program with ToRv.ini as installed (COPIA unset),
#       local  = the program with COPIA=0 (in place, no backup),
#       isql   = isql-fb with the steps' statements (bench_passos_isql) in place.
# -i IOPS holds the synchronous writes of the timed process to IOPS a second
# on the database's device (cgroup v1 blkio; needs root): a plant's hard disk.
# The golden file is made once per N by bench/gera-banco.sh under
# $BENCH_DIR (default /var/tmp/cvtorv-bench). Everything runs on the embedded
# engine. Prints each run, the medians, the ratios to isql-fb, the median time
# of each step and of the work outside the steps, and whether the program's
# ways end with the same catalogue.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
n=50000 rounds=3 iops="" modos="padrao local isql" build=$here/build
while getopts "n:r:i:m:b:" o; do
    case $o in
        n) n=$OPTARG ;; r) rounds=$OPTARG ;; i) iops=$OPTARG ;; m) modos=$OPTARG ;; b) build=$OPTARG ;;
        *) sed -n '2,16p' "$0"; exit 2 ;;
    esac
done
dados=${BENCH_DIR:-/var/tmp/cvtorv-bench}
mkdir -p "$dados"
golden=$dados/v0-$n.fdb
[ -f "$golden" ] || "$here/bench/gera-banco.sh" "$n" "$golden"
work=$(mktemp -d "$dados/rodada.XXXXXX")
grupo=""
limpa() {
    rm -rf "$work"
    [ -n "$grupo" ] && rmdir "$grupo" 2>/dev/null || true
}
trap limpa EXIT

"$build/bench/bench_passos_isql" --marcas >"$work/passos.sql"
"$build/bench/bench_passos_isql" --senhas >"$work/senhas.sql"
isql-fb -q <<EOF
CREATE DATABASE '$work/qx.fdb' user 'SYSDBA';
CREATE TABLE UCTABRIGHTS (UCIDUSER INTEGER, UCMODULE VARCHAR(50), UCCOMPNAME VARCHAR(127));
INSERT INTO UCTABRIGHTS VALUES (1, 'Cadastro', 'mnuClientes');
COMMIT;
EOF

# The timed process goes into the throttled group before it starts.
no_grupo() { "$@"; }
if [ -n "$iops" ]; then
    dev=$(lsblk -no MAJ:MIN "$(findmnt -no SOURCE --target "$dados")" | tr -d ' ')
    grupo=/sys/fs/cgroup/blkio/cvtorv-bench.$$
    mkdir "$grupo"
    echo "$dev $iops" >"$grupo/blkio.throttle.write_iops_device"
    no_grupo() { sh -c 'echo $$ > "$0/cgroup.procs" && exec "$@"' "$grupo" "$@"; }
fi

now() { date +%s.%N; }

# One run of one way on a fresh copy: prints "total" then "passo N seconds" lines.
roda() {
    local modo=$1 dir=$work/$1 t0 t1
    rm -rf "$dir" && mkdir "$dir"
    cp "$golden" "$dir/db.fdb"
    cp "$work/qx.fdb" "$dir/QXPLENUC.FDB"
    sync
    case $modo in
        isql)
            t0=$(now)
            no_grupo stdbuf -oL isql-fb -q -ch ISO8859_1 -user SYSDBA -i "$work/passos.sql" "$dir/db.fdb" 2>"$dir/erros" |
                while IFS= read -r l; do
                    case "$l" in *"passo "*) echo "$(now) ${l//[[:space:]]/}" ;; esac
                done >"$dir/marcas"
            no_grupo isql-fb -q -ch UTF8 -user SYSDBA -i "$work/senhas.sql" "$dir/QXPLENUC.FDB" 2>>"$dir/erros"
            t1=$(now)
            echo "total $(echo "$t1 - $t0" | bc -l)"
            awk -v t0="$t0" '{ sub(/^passo/, "", $2); if (prev != "") printf "passo %s %.3f\n", prev, $1 - last; prev = $2; last = $1 }' "$dir/marcas"
            ;;
        padrao | local)
            {
                echo "[DATABASE]"
                echo "DIRETORIO=$dir/db.fdb"
                echo "SERVIDOR="
                [ "$modo" = local ] && echo "COPIA=0"
            } >"$dir/ToRv.ini"
            t0=$(now)
            no_grupo "$build/cvtorv" --console --dir "$dir" --fluxo 0 </dev/null >"$dir/saida" 2>&1 ||
                { echo "cvtorv ($modo) failed:" >&2; tail -5 "$dir/saida" >&2; exit 1; }
            t1=$(now)
            echo "total $(echo "$t1 - $t0" | bc -l)"
            sed -n 's/.* passo \([0-9]*\) aplicado em \([0-9.]*\) s$/passo \1 \2/p' "$dir/ToRv.log"
            # the console's first step line: elapsed minus the step's own time
            sed -n 's/^\[1\/[0-9]*\] .* aplicado em \([0-9.]*\) s; decorrido \([0-9.]*\) s.*/antes \2 \1/p' "$dir/saida" |
                awk '{ printf "antes %.1f\n", $2 - $3 }' 
            ;;
    esac
}

mediana() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

read -r -a lista <<<"$modos"
echo "N=$n tyres, $(du -m "$golden" | cut -f1) MB, $rounds rounds${iops:+, synchronous writes held to $iops/s}; ways: $modos"
for ((r = 0; r < rounds; r++)); do
    k=${#lista[@]}
    for ((j = 0; j < k; j++)); do
        m=${lista[$(((j + r) % k))]}
        roda "$m" >"$work/res.$m.$r"
        tot=$(sed -n 's/^total //p' "$work/res.$m.$r")
        passos=$(awk '$1 == "passo" { s += $3 } END { printf "%.2f", s }' "$work/res.$m.$r")
        antes=$(sed -n 's/^antes //p' "$work/res.$m.$r")
        printf 'round %d  %-7s %8.2f s   (steps %s s, outside the steps %.2f s%s)\n' $((r + 1)) "$m" "$tot" "$passos" \
            "$(echo "$tot - $passos" | bc -l)" "${antes:+, before the first step $antes s}"
        if [ $r -eq 0 ] && [ "$m" != isql ]; then
            isql-fb -q -user SYSDBA -i "$here/bench/catalogo.sql" "$work/$m/db.fdb" >"$work/catalogo.$m"
        fi
    done
done

echo
echo "medians of $rounds rounds:"
base=$(for ((r = 0; r < rounds; r++)); do sed -n 's/^total //p' "$work/res.isql.$r" 2>/dev/null; done | mediana)
for m in "${lista[@]}"; do
    med=$(for ((r = 0; r < rounds; r++)); do sed -n 's/^total //p' "$work/res.$m.$r"; done | mediana)
    if [ "$base" != "-" ]; then
        printf '  %-7s %8.2f s   ratio to isql-fb %5.2f\n' "$m" "$med" "$(echo "$med / $base" | bc -l)"
    else
        printf '  %-7s %8.2f s\n' "$m" "$med"
    fi
done

echo
echo "median seconds per step (steps taking 0.5 s or more in some way):"
printf '  %-6s' step; for m in "${lista[@]}"; do printf ' %8s' "$m"; done; echo
for p in $(seq 1 45) fora; do
    linha=$(printf '  %-6s' "$p")
    grande=0
    for m in "${lista[@]}"; do
        if [ "$p" = fora ]; then
            v=$(for ((r = 0; r < rounds; r++)); do awk '$1 == "total" { t = $2 } $1 == "passo" { s += $3 } END { print t - s }' "$work/res.$m.$r"; done | mediana)
        else
            v=$(for ((r = 0; r < rounds; r++)); do awk -v p="$p" '$1 == "passo" && $2 == p { print $3 }' "$work/res.$m.$r"; done | mediana)
        fi
        [ "$v" != "-" ] && [ "$(echo "$v >= 0.5" | bc -l)" = 1 ] && grande=1
        linha+=$(printf ' %8s' "$(printf '%.2f' "$v" 2>/dev/null || echo -)")
    done
    [ $grande = 1 ] || [ "$p" = fora ] && echo "$linha"
done
echo "  (fora: the run's time outside its steps: checks, backup or copy, exchange, closing)"

if [ -f "$work/catalogo.padrao" ] && [ -f "$work/catalogo.local" ]; then
    if cmp -s "$work/catalogo.padrao" "$work/catalogo.local"; then
        echo "end catalogue: padrao and local identical ($(wc -l <"$work/catalogo.local") lines)"
    else
        echo "end catalogue: padrao and local DIFFER:"
        diff "$work/catalogo.local" "$work/catalogo.padrao" | head -20
        exit 1
    fi
fi
