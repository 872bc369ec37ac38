#!/bin/bash
# Kills embedded runs at random early moments and counts how often a shared
# mutex of the lock folder is left held: SIGKILL 0.05-0.6 s after the start of
# `cvtorv --console` upgrading a version-0 database on the embedded engine.
# Every try has a lock folder of its own (FIREBIRD_LOCK, mkdtemp): a mutex a
# killed run leaves held can freeze only that folder, never the machine's.
#   bench/trava-kill.sh BUILD [TRIES] [TYRES]
# Prints one line per held mutex and a summary; nothing is written outside a
# temporary folder, which is removed at the end.
set -eu
build=$(cd "$1" && pwd); tries=${2:-60}; tyres=${3:-300}
here=$(cd "$(dirname "$0")/.." && pwd)
exe="$build/cvtorv"
[ -x "$exe" ] || { echo "trava-kill: no $exe" >&2; exit 1; }
work=$(mktemp -d /tmp/cvtorv-trava-kill.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"

# The models, built once on a lock folder of their own (nothing is killed there).
export FIREBIRD_LOCK=$(mktemp -d "$work/lock-modelo.XXXXXX")
"$here/bench/gera-banco.sh" "$tyres" "$work/modelo.fdb" >/dev/null
printf "create database '%s' user 'SYSDBA' page_size 4096 default character set ISO8859_1;\n%s\n%s\n%s\ncommit;\n" \
    "$work/qx.fdb" "create table uctabrights (uciduser integer, ucmodule varchar(50), uccompname varchar(127));" \
    "commit;" "insert into uctabrights values (1, 'Cadastro', 'mnuClientes');" | isql-fb -q -ch ISO8859_1
unset FIREBIRD_LOCK

# int32 at an offset of a file (little-endian, signed).
int_em() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }

# The files of a lock folder whose mutex (offset 16 of the shared header) is
# locked; with no process left using the folder, every one of them is held
# by a thread that no longer exists.
presos() {
    local f
    for f in "$1"/*; do
        [ -f "$f" ] && [ "$(stat -c %s "$f")" -ge 40 ] || continue
        [ "$(od -An -t u2 -j 2 -N 2 "$f" | tr -d ' ')" = 1 ] || continue           # header version
        [ $(( $(int_em "$f" 32) & 128 )) -ne 0 ] || continue                       # process-shared mutex
        local palavra dono
        palavra=$(int_em "$f" 16); dono=$(int_em "$f" 24)
        [ "$palavra" != 0 ] || continue
        local vivo=morto
        [ "$dono" != 0 ] && [ -e "/proc/$dono" ] && vivo=vivo
        echo "$(basename "$f" | sed 's/_[0-9a-f]\{16,\}$//') palavra=$palavra dono=$dono ($vivo)"
    done
}

held=0; acabou=0
declare -A porArquivo=()
for i in $(seq 1 "$tries"); do
    d="$work/t$i/"
    mkdir -p "$d"
    cp "$work/modelo.fdb" "$d/TORV.FDB"
    cp "$work/qx.fdb" "$d/QXPLENUC.FDB"
    printf "[DATABASE]\nDIRETORIO=%sTORV.FDB\nSERVIDOR=\n" "$d" >"$d/ToRv.ini"
    lock=$(mktemp -d "$work/lock.XXXXXX")
    ms=$((50 + RANDOM % 551))
    FIREBIRD_LOCK=$lock "$exe" --console --dir "$d" --fluxo 0 >"$d/out" 2>&1 </dev/null &
    pid=$!
    sleep "$(printf '0.%03d' "$ms")"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if grep -q "^Resumo:" "$d/out"; then acabou=$((acabou + 1)); fi
    achados=$(presos "$lock")
    if [ -n "$achados" ]; then
        held=$((held + 1))
        while read -r linha; do
            echo "try $i (${ms} ms): $linha"
            nome=${linha%% *}
            porArquivo[$nome]=$(( ${porArquivo[$nome]:-0} + 1 ))
        done <<<"$achados"
    fi
    rm -rf "$d" "$lock"
done
echo "trava-kill: $tries tries, $held left a mutex held by a dead thread, $acabou ended before the kill"
for n in "${!porArquivo[@]}"; do echo "  $n: ${porArquivo[$n]}"; done
