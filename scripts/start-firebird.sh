#!/bin/bash
# Starts the release's Firebird server on loopback (no systemd needed): Firebird 3
# on Debian 12, Firebird 4 on Debian 13; and makes sure SYSDBA's password is the
# one the tool and the tests use.
# Usage: start-firebird.sh [password]   (default: $CVTORV_PASSWORD or plumtiger)
set -eu
. "$(dirname "$0")/release.sh"
PASS="${1:-${CVTORV_PASSWORD:-plumtiger}}"
PWFILE=/etc/firebird/$FB_SERIE/SYSDBA.password
ISQL=isql-fb

mkdir -p "/run/firebird$FB_SERIE" "/var/lib/firebird/$FB_SERIE/data"
chown firebird:firebird "/run/firebird$FB_SERIE" "/var/lib/firebird/$FB_SERIE/data"

# The server binds to the name "localhost", which may mean 127.0.0.1, ::1 or
# both (a stock Debian 12 lists ::1 too, and the server then listens there
# only). Wait for it the way its clients reach it: any address of the name.
listening() {
    local a
    for a in $(getent ahosts localhost | awk '{print $1}' | sort -u); do
        if (exec 3<>"/dev/tcp/$a/3050") 2>/dev/null; then echo "$a"; return 0; fi
    done
    return 1
}

if ! listening >/dev/null; then
    # A UTF-8 locale: the server turns the UTF-8 file names it is given into
    # names in its locale's character set (ASCII without one).
    su -s /bin/sh firebird -c "LANG=C.UTF-8 LC_ALL=C.UTF-8 /usr/sbin/fbguard -daemon -forever"
    i=0
    until listening >/dev/null; do
        i=$((i + 1)); [ $i -gt 100 ] && { echo "firebird did not start (nothing on port 3050 of localhost)" >&2; exit 1; }
        sleep 0.1
    done
fi

# The package sets a random SYSDBA password; switch it to ours through the server.
scratch=/var/lib/firebird/$FB_SERIE/data/pwcheck.fdb
try_login() {
    echo "quit;" | $ISQL -q -user SYSDBA -password "$1" "localhost:$scratch" >/dev/null 2>&1
}
if [ ! -f "$scratch" ]; then
    OLD=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$PWFILE")
    for p in "$PASS" "$OLD"; do
        if echo "create database 'localhost:$scratch' user 'SYSDBA' password '$p'; commit;" \
            | $ISQL -q >/dev/null 2>&1; then break; fi
    done
fi
if ! try_login "$PASS"; then
    OLD=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$PWFILE")
    echo "alter user SYSDBA password '$PASS'; commit;" \
        | $ISQL -q -user SYSDBA -password "$OLD" "localhost:$scratch"
    sed -i "s/^ISC_PASSWORD=.*/ISC_PASSWORD=\"$PASS\"/" "$PWFILE"
    try_login "$PASS" || { echo "cannot log in as SYSDBA" >&2; exit 1; }
fi
echo "firebird: listening on localhost ($(listening)) port 3050, SYSDBA ready"
