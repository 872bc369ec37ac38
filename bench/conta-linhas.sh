#!/bin/bash
# The rows of every table of a database, one "TABLE N" line each, in name
# order: what an upgrade kept, compared between two systems.
#   bench/conta-linhas.sh DATABASE     (a file: embedded; host:file: a server)
set -eu
db=$1
tabelas=$(isql-fb -q -user SYSDBA -password "${ISC_PASSWORD:-plumtiger}" "$db" <<'EOF2' | awk 'NF == 1 && $1 != "N" && $1 !~ /^=/ { print $1 }'
set heading off;
select trim(rdb$relation_name) as n from rdb$relations
 where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1;
EOF2
)
{
    echo "set heading off;"
    for t in $tabelas; do echo "select '$t', count(*) from \"$t\";"; done
} | isql-fb -q -user SYSDBA -password "${ISC_PASSWORD:-plumtiger}" "$db" | awk 'NF == 2 { print $1, $2 }'
