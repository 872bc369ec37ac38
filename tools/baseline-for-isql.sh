#!/bin/sh
# Writes the copy of the baseline script given to isql-fb: isql runs each key
# statement in a transaction of its own, which would wait on the seed rows
# left uncommitted, so a COMMIT goes after them (before the unique
# constraints). The program's own runner commits them with the first key.
# Usage: baseline-for-isql.sh OUT.sql
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
LC_ALL=C awk '
    { lines[NR] = $0 }
    END {
        for (i = 1; i <= NR; i++) {
            if (i < NR && !done && lines[i + 1] ~ /^\/\*  *Unique Constraints  *\*\/$/) {
                print "COMMIT;"; print ""; done = 1
            }
            print lines[i]
        }
        if (!done) { print "baseline-for-isql: no Unique Constraints banner" > "/dev/stderr"; exit 1 }
    }' "$here/baseline/torv_base.sql" > "$1"
