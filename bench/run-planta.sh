#!/bin/bash
# Upgrading a plant-sized database from version 0: the program against
# isql-fb running the same statements in place, and against the floor, on
# fresh copies of one golden file, the ways taking turns round by round so
# that the machine's noise hits them alike.
#   bench/run-planta.sh [-n TYRES] [-f SHAPE] [-r ROUNDS] [-i IOPS] [-m "padrao local isql piso"] [-b BUILD]
# Ways: padrao = the program with ToRv.ini as installed (COPIA unset: on a copy),
#       local  = the program with COPIA=0 (in place, no backup),
#       isql   = isql-fb with the steps' statements (bench_passos_isql) in place,
#       piso   = the floor: the file copied, the same statements with forced
#                writes off, forced writes back on and the file flushed.
# Each way is timed before the first step, over the steps, and after the last
# step; the program's alerts (exit 3) are a finished run. Beside the times:
# the write calls of the timed processes (with forced writes off most reach
# the disk later, through the kernel's writeback) and the megabytes they sent
# to storage; with -i, also the writes the throttle held.
# -i IOPS holds the synchronous writes of the timed process to IOPS a second
# on the database's device (cgroup v1 blkio; needs root): a plant's hard disk.
# The golden file is made once per N and SHAPE (uniforme, the default, or
# variada: see bench/gera-banco.sh) under $BENCH_DIR (default
# /var/tmp/cvtorv-bench). Everything runs on the embedded
# engine. BUILD (default build/) is configured and the program and
# bench_passos_isql built there when missing.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
n=50000 forma=uniforme rounds=3 iops="" modos="padrao local isql piso" build=$here/build
while getopts "n:f:r:i:m:b:" o; do
    case $o in
        n) n=$OPTARG ;; f) forma=$OPTARG ;; r) rounds=$OPTARG ;; i) iops=$OPTARG ;; m) modos=$OPTARG ;; b) build=$OPTARG ;;
        *) sed -n '2,23p' "$0"; exit 2 ;;
    esac
done
if [ ! -x "$build/cvtorv" ] || [ ! -x "$build/bench/bench_passos_isql" ]; then
    [ -f "$build/build.ninja" ] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    ninja -C "$build" cvtorv bench_passos_isql >/dev/null
fi
dados=${BENCH_DIR:-/var/tmp/cvtorv-bench}
mkdir -p "$dados"
golden=$dados/v0-$n-$forma.fdb
[ -s "$golden" ] || "$here/bench/gera-banco.sh" -f "$forma" "$n" "$golden"
work=$(mktemp -d "$dados/rodada.XXXXXX")
grupo=""
limpa() {
    rm -rf "$work"
    [ -n "$grupo" ] && rmdir "$grupo" 2>/dev/null || true
}
trap limpa EXIT

# The program sends its statements through ISO8859_1 connections, each
# character as one byte; isql-fb gets the same bytes: the scripts converted
# from UTF-8 and read from a file under that character set (a piped script
# would go through the locale). Exception messages keep the bytes they came
# with, so both sides must send the same ones.
for s in marcas:passos senhas:senhas; do
    "$build/bench/bench_passos_isql" --"${s%%:*}" >"$work/${s#*:}.utf8"
    iconv -f UTF-8 -t ISO-8859-1 "$work/${s#*:}.utf8" >"$work/${s#*:}.sql"
done
isql-fb -q <<EOF
CREATE DATABASE '$work/qx.fdb' user 'SYSDBA';
CREATE TABLE UCTABRIGHTS (UCIDUSER INTEGER, UCMODULE VARCHAR(50), UCCOMPNAME VARCHAR(127));
INSERT INTO UCTABRIGHTS VALUES (1, 'Cadastro', 'mnuClientes');
COMMIT;
EOF

# Runs a command, then adds its write calls and the bytes it (with its
# children) sent to storage to the file $ES.
cat >"$work/es.sh" <<'EOF'
#!/bin/sh
"$@"
r=$?
awk '/^syscw/ { c = $2 } /^write_bytes/ { b = $2 } END { print c, b }' /proc/$$/io >>"$ES"
exit $r
EOF
chmod +x "$work/es.sh"

# The timed process goes into the throttled group before it starts.
no_grupo() { "$work/es.sh" "$@"; }
retidas() { echo 0; }
if [ -n "$iops" ]; then
    dev=$(lsblk -no MAJ:MIN "$(findmnt -no SOURCE --target "$dados")" | tr -d ' ')
    grupo=/sys/fs/cgroup/blkio/cvtorv-bench.$$
    mkdir "$grupo"
    echo "$dev $iops" >"$grupo/blkio.throttle.write_iops_device"
    no_grupo() { sh -c 'echo $$ > "$0/cgroup.procs" && exec "$@"' "$grupo" "$work/es.sh" "$@"; }
    retidas() { awk -v d="$dev" '$1 == d && $2 == "Write" { print $3; f = 1 } END { if (!f) print 0 }' "$grupo/blkio.throttle.io_serviced"; }
fi

now() { date +%s.%N; }

# isql-fb's marks as they come: "time passoN" lines.
marcas() {
    stdbuf -oL cat | while IFS= read -r l; do
        case "$l" in *"passo "*) echo "$(now) ${l//[[:space:]]/}" ;; esac
    done
}

# One run of one way on a fresh copy. Prints "total", "antes", "passos",
# "depois", "escritas" and "mb" lines, then "passo N seconds" lines.
roda() {
    local modo=$1 dir=$work/$1 t0 t1 r0 r1 rc
    rm -rf "$dir" && mkdir "$dir"
    cp "$golden" "$dir/db.fdb"
    cp "$work/qx.fdb" "$dir/QXPLENUC.FDB"
    sync
    export ES=$dir/es
    : >"$ES"
    r0=$(retidas)
    case $modo in
        isql | piso)
            local alvo=$dir/db.fdb
            t0=$(now)
            if [ "$modo" = piso ]; then
                alvo=$dir/copia.fdb
                no_grupo cp "$dir/db.fdb" "$alvo"
                no_grupo sync "$alvo"
                no_grupo gfix -write async "$alvo"
            fi
            no_grupo stdbuf -oL isql-fb -q -ch ISO8859_1 -user SYSDBA -i "$work/passos.sql" "$alvo" 2>"$dir/erros" |
                marcas >"$dir/marcas"
            no_grupo isql-fb -q -ch ISO8859_1 -user SYSDBA -i "$work/senhas.sql" "$dir/QXPLENUC.FDB" 2>>"$dir/erros"
            if [ "$modo" = piso ]; then
                no_grupo gfix -write sync "$alvo"
                no_grupo sync "$alvo"
            fi
            t1=$(now)
            awk -v t0="$t0" -v t1="$t1" '
                { sub(/^passo/, "", $2) }
                NR == 1 { printf "antes %.3f\n", $1 - t0; primeiro = $1 }
                prev != "" { printf "passo %s %.3f\n", prev, $1 - last }
                { prev = $2; last = $1 }
                END { printf "passos %.3f\ndepois %.3f\n", last - primeiro, t1 - last }' "$dir/marcas"
            ;;
        padrao | local)
            {
                echo "[DATABASE]"
                echo "DIRETORIO=$dir/db.fdb"
                echo "SERVIDOR="
                [ "$modo" = local ] && echo "COPIA=0"
            } >"$dir/ToRv.ini"
            t0=$(now)
            rc=0
            no_grupo "$build/cvtorv" --console --dir "$dir" --fluxo 0 </dev/null >"$dir/saida" 2>&1 || rc=$?
            t1=$(now)
            # 3: finished with alerts (step 30 announces its recount).
            if [ $rc -ne 0 ] && [ $rc -ne 3 ]; then
                echo "cvtorv ($modo) failed with $rc:" >&2
                tail -5 "$dir/saida" >&2
                exit 1
            fi
            sed -n 's/.* passo \([0-9]*\) aplicado em \([0-9.]*\) s$/passo \1 \2/p' "$dir/ToRv.log"
            # The console's step lines: elapsed time at the end of each, and the step's own.
            sed -n 's/^\[[0-9]*\/[0-9]*\] .* aplicado em \([0-9.]*\) s; decorrido \([0-9.]*\) s.*/\1 \2/p' "$dir/saida" |
                awk -v tot="$(echo "$t1 - $t0" | bc -l)" '
                    NR == 1 { antes = $2 - $1 }
                    { ultimo = $2 }
                    END { printf "antes %.3f\npassos %.3f\ndepois %.3f\n", antes, ultimo - antes, tot - ultimo }'
            ;;
    esac
    r1=$(retidas)
    echo "total $(echo "$t1 - $t0" | bc -l)"
    awk '{ c += $1; b += $2 } END { printf "escritas %d\nmb %.1f\n", c, b / 1048576 }' "$ES"
    echo "retidas $((r1 - r0))"
}

mediana() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
valor() { sed -n "s/^$2 //p" "$1"; }

read -r -a lista <<<"$modos"
echo "N=$n tyres ($forma), $(du -m "$golden" | cut -f1) MB, $rounds rounds${iops:+, synchronous writes held to $iops/s}; ways: $modos"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 0; r < rounds; r++)); do
    k=${#lista[@]}
    for ((j = 0; j < k; j++)); do
        m=${lista[$(((j + r) % k))]}
        roda "$m" >"$work/res.$m.$r"
        f=$work/res.$m.$r
        printf 'round %d  %-7s %8.2f s  (before the first step %s s, steps %s s, after the last step %s s; %s write calls, %s MB%s; load %s)\n' \
            $((r + 1)) "$m" "$(valor "$f" total)" "$(valor "$f" antes)" "$(valor "$f" passos)" "$(valor "$f" depois)" \
            "$(valor "$f" escritas)" "$(valor "$f" mb)" "${iops:+, $(valor "$f" retidas) held by the throttle}" \
            "$(cut -d' ' -f1 /proc/loadavg)"
        if [ $r -eq 0 ] && [ "$m" != isql ] && [ "$m" != piso ]; then
            isql-fb -q -user SYSDBA -i "$here/bench/catalogo.sql" "$work/$m/db.fdb" >"$work/catalogo.$m"
        fi
    done
done

med() { for ((r = 0; r < rounds; r++)); do valor "$work/res.$1.$r" "$2"; done | mediana; }

echo
echo "medians of $rounds rounds (seconds; write calls; MB sent to storage):"
base=$(med isql total 2>/dev/null || echo -)
piso=$(med piso total 2>/dev/null || echo -)
printf '  %-7s %8s %8s %8s %8s %10s %8s %9s %9s\n' way total before steps after writes MB "/isql" "/floor"
for m in "${lista[@]}"; do
    t=$(med "$m" total)
    ri=$([ "$base" != "-" ] && echo "$t / $base" | bc -l || echo "")
    rp=$([ "$piso" != "-" ] && echo "$t / $piso" | bc -l || echo "")
    printf '  %-7s %8.2f %8.2f %8.2f %8.2f %10d %8.1f %9s %9s\n' "$m" "$t" "$(med "$m" antes)" "$(med "$m" passos)" \
        "$(med "$m" depois)" "$(med "$m" escritas)" "$(med "$m" mb)" "$(printf '%.2f' "$ri" 2>/dev/null || echo -)" \
        "$(printf '%.2f' "$rp" 2>/dev/null || echo -)"
done
[ -n "$iops" ] && for m in "${lista[@]}"; do
    printf '  %-7s writes held by the throttle: %s\n' "$m" "$(med "$m" retidas)"
done

echo
echo "median seconds per step (steps taking 0.5 s or more in some way):"
printf '  %-6s' step; for m in "${lista[@]}"; do printf ' %8s' "$m"; done; echo
for p in $(seq 1 45); do
    linha=$(printf '  %-6s' "$p")
    grande=0
    for m in "${lista[@]}"; do
        v=$(for ((r = 0; r < rounds; r++)); do awk -v p="$p" '$1 == "passo" && $2 == p { print $3 }' "$work/res.$m.$r"; done | mediana)
        [ "$v" != "-" ] && [ "$(echo "$v >= 0.5" | bc -l)" = 1 ] && grande=1
        linha+=$(printf ' %8s' "$(printf '%.2f' "$v" 2>/dev/null || echo -)")
    done
    [ $grande = 1 ] && echo "$linha"
done

if [ -f "$work/catalogo.padrao" ] && [ -f "$work/catalogo.local" ]; then
    if cmp -s "$work/catalogo.padrao" "$work/catalogo.local"; then
        echo "end catalogue: padrao and local identical ($(wc -l <"$work/catalogo.local") lines)"
    else
        echo "end catalogue: padrao and local DIFFER:"
        diff "$work/catalogo.local" "$work/catalogo.padrao" | head -20
        exit 1
    fi
fi
