#!/bin/sh
# Writes the copy of the baseline script given to isql-fb: isql runs each key
# statement in a transaction of its own, which would wait on the seed rows
# left uncommitted, so a COMMIT goes after them (before the unique
# constraints). The program's own runner commits them with the first key.
# Firebird 4's isql-fb gets what the program sends Firebird 4: a procedure
# without output parameters whose last statement is `suspend;` ends with
# `exit;` there (Firebird 4 refuses SUSPEND without RETURNS).
# Usage: baseline-for-isql.sh OUT.sql
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
major=$(isql-fb -z </dev/null 2>/dev/null | sed -n 's/.*LI-V\([0-9]*\)\..*/\1/p' | head -n 1)
LC_ALL=C awk -v fb4="$([ "${major:-3}" -ge 4 ] && echo 1 || echo 0)" '
    { lines[NR] = $0 }
    END {
        for (i = 1; i <= NR; i++) {
            if (i < NR && !done && lines[i + 1] ~ /^\/\*  *Unique Constraints  *\*\/$/) {
                print "COMMIT;"; print ""; done = 1
            }
            u = toupper(lines[i])
            if (u ~ /^(CREATE|ALTER|RECREATE) PROCEDURE /) { cabeca = 1; saida = 0 }
            if (cabeca && u ~ /(^|[^A-Z_])RETURNS([^A-Z_]|$)/) saida = 1
            if (cabeca && u ~ /^AS[ \t]*$/) cabeca = 0
            if (fb4 && !saida && i < NR && u ~ /^[ \t]*SUSPEND;[ \t]*$/ && toupper(lines[i + 1]) ~ /^END\^/) {
                sub(/[sS][uU][sS][pP][eE][nN][dD]/, "exit", lines[i])
            }
            print lines[i]
        }
        if (!done) { print "baseline-for-isql: no Unique Constraints banner" > "/dev/stderr"; exit 1 }
    }' "$here/baseline/torv_base.sql" > "$1"
