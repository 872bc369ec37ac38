# Sourced by the other scripts: what this Debian release calls Firebird.
# Debian 12 ships Firebird 3 (engine Engine12, on-disk structure 12); Debian 13
# ships Firebird 4 (Engine13, on-disk structure 13) and names its packages
# and folders after 4.0. Any other system is taken as Debian 12 is.
# shellcheck shell=sh
DEBIAN_VERSAO=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}") || true)
case "$DEBIAN_VERSAO" in
13)
    FB_SERIE=4.0
    FB_PACOTES="firebird4.0-server-core firebird4.0-server firebird4.0-utils"
    ;;
*)
    FB_SERIE=3.0
    FB_PACOTES="firebird3.0-server firebird3.0-utils"
    ;;
esac
