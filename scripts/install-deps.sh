#!/bin/sh
# Installs what the build, the tool and its tests need on Debian 12 (Firebird 3)
# or Debian 13 (Firebird 4), as /etc/os-release says (idempotent).
set -eu
. "$(dirname "$0")/release.sh"
pkgs="build-essential cmake ninja-build pkg-config ccache qt6-base-dev qt6-translations-l10n libgl-dev
      firebird-dev libfbclient2 $FB_PACOTES libinih-dev
      libgtest-dev libgmock-dev libbenchmark-dev clang-format python3"
missing=""
for p in $pkgs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing </dev/null
