#!/bin/sh
# The whole test suite: installs what is missing, starts the Firebird server
# on loopback, builds and runs ctest.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ "$(id -u)" -eq 0 ]; then bash ./scripts/start-firebird.sh; else sudo bash ./scripts/start-firebird.sh; fi
./scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 </dev/null
