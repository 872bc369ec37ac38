#!/bin/bash
# Loads the baseline script into a new database through the server
# with isql-fb, stopping at the first error. A quick check of the script text
# that does not need the program itself.
# Usage: tools/load-baseline-isql.sh [--keep-going] /some/dir/new.fdb
#        (the folder must be writable by user firebird; --keep-going reports
#        every failing statement instead of stopping at the first)
set -eu
bail=-bail
if [ "${1:-}" = "--keep-going" ]; then bail=""; shift; fi
db="$1"; pass="${CVTORV_PASSWORD:-plumtiger}"
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp --suffix=.sql)
"$here/tools/baseline-for-isql.sh" "$tmp"
rm -f "$db"
echo "create database 'localhost:$db' user 'SYSDBA' password '$pass' page_size 4096 default character set ISO8859_1;" \
    | isql-fb -q -ch ISO8859_1
isql-fb -q $bail -ch ISO8859_1 -user SYSDBA -password "$pass" -i "$tmp" "localhost:$db" 2>&1
echo "loaded: $db"
rm -f "$tmp"
