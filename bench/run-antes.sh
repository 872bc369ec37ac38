#!/bin/bash
# What the program adds before the first step of an in-place upgrade
# (COPIA=0) of a plant-sized database, for one or more builds taking turns:
# the time from start to the first step, read from the console's first step
# line ("decorrido" minus the step's own time). Each run is stopped after its
# first step; every run gets a fresh copy of the golden file.
#   bench/run-antes.sh [-n TYRES] [-r ROUNDS] [-i IOPS] PROGRAM...
# -i IOPS: synchronous writes held to IOPS a second (cgroup v1 blkio; root).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
n=50000 rounds=5 iops=""
while getopts "n:r:i:" o; do
    case $o in
        n) n=$OPTARG ;; r) rounds=$OPTARG ;; i) iops=$OPTARG ;;
        *) sed -n '2,8p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { sed -n '2,8p' "$0"; exit 2; }
dados=${BENCH_DIR:-/var/tmp/cvtorv-bench}
mkdir -p "$dados"
golden=$dados/v0-$n.fdb
[ -f "$golden" ] || "$here/bench/gera-banco.sh" "$n" "$golden"
work=$(mktemp -d "$dados/antes.XXXXXX")
grupo=""
limpa() {
    rm -rf "$work"
    [ -n "$grupo" ] && rmdir "$grupo" 2>/dev/null || true
}
trap limpa EXIT
isql-fb -q <<EOF
CREATE DATABASE '$work/qx.fdb' user 'SYSDBA';
CREATE TABLE UCTABRIGHTS (UCIDUSER INTEGER, UCMODULE VARCHAR(50), UCCOMPNAME VARCHAR(127));
COMMIT;
EOF
no_grupo() { "$@"; }
if [ -n "$iops" ]; then
    dev=$(lsblk -no MAJ:MIN "$(findmnt -no SOURCE --target "$dados")" | tr -d ' ')
    grupo=/sys/fs/cgroup/blkio/cvtorv-antes.$$
    mkdir "$grupo"
    echo "$dev $iops" >"$grupo/blkio.throttle.write_iops_device"
    no_grupo() { sh -c 'echo $$ > "$0/cgroup.procs" && exec "$@"' "$grupo" "$@"; }
fi

# One run up to its first step; prints the seconds before it.
antes() {
    local prog=$1 dir=$work/run pid linha
    rm -rf "$dir" && mkdir "$dir"
    cp "$golden" "$dir/db.fdb"
    cp "$work/qx.fdb" "$dir/QXPLENUC.FDB"
    printf '[DATABASE]\nDIRETORIO=%s\nSERVIDOR=\nCOPIA=0\n' "$dir/db.fdb" >"$dir/ToRv.ini"
    sync
    mkfifo "$dir/saida"
    no_grupo "$prog" --console --dir "$dir" --fluxo 0 </dev/null >"$dir/saida" 2>&1 &
    pid=$!
    linha=$(grep -m1 '\[1/' <"$dir/saida" || true)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$linha" | sed -n 's/.* aplicado em \([0-9.]*\) s; decorrido \([0-9.]*\) s.*/\2 \1/p' | awk '{ printf "%.1f\n", $1 - $2 }'
}

echo "N=$n tyres, $rounds rounds${iops:+, synchronous writes held to $iops/s}; seconds before the first step:"
for ((r = 0; r < rounds; r++)); do
    k=$#
    for ((j = 0; j < k; j++)); do
        idx=$(((j + r) % k + 1))
        antes "${!idx}" >>"$work/res.$idx"
    done
done
for ((i = 1; i <= $#; i++)); do
    printf '  median %5.1f s  (%s)  %s\n' "$(sort -n "$work/res.$i" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" \
        "$(tr '\n' ' ' <"$work/res.$i")" "${!i}"
done
