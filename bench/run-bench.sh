#!/bin/bash
# Creating the baseline database: the program against isql-fb, in one run.
#   bench/run-bench.sh [build-dir]        (default: build)
# Prints the program's time, isql-fb's time with its defaults (forced writes
# on), their ratio, and isql-fb with forced writes off as the floor. All on
# the embedded engine, on the same disk, with the same script.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/tools/baseline-for-isql.sh" "$work/base.sql"


now() { date +%s.%N; }

t0=$(now); "$build/bench/bench_criacao" "$work/prog.fdb" >/dev/null; t1=$(now)
prog=$(echo "$t1 - $t0" | bc -l)

isql_run() {  # $1 db, $2 "async" or ""
    echo "create database '$1' user 'SYSDBA' page_size 4096 default character set ISO8859_1;" \
        | isql-fb -q -ch ISO8859_1
    [ "$2" = async ] && gfix -write async "$1"
    isql-fb -q -bail -ch ISO8859_1 -user SYSDBA -i "$work/base.sql" "$1" >/dev/null
}
t0=$(now); isql_run "$work/isql.fdb" ""; t1=$(now)
isql=$(echo "$t1 - $t0" | bc -l)
t0=$(now); isql_run "$work/isql-async.fdb" async; t1=$(now)
floor=$(echo "$t1 - $t0" | bc -l)

fw=$(echo "select mon\$forced_writes from mon\$database;" | isql-fb -q -user SYSDBA "$work/prog.fdb" | tr -dc '0-9')
printf 'program (embedded)            %6.2f s   forced writes of the result: %s\n' "$prog" "$fw"
printf 'isql-fb, defaults             %6.2f s\n' "$isql"
printf 'ratio program / isql-fb       %6.2f\n' "$(echo "$prog / $isql" | bc -l)"
printf 'isql-fb, forced writes off    %6.2f s   (floor)\n' "$floor"
