#!/bin/sh
# The whole test suite: installs what is missing, starts the Firebird server
# on loopback, builds and runs ctest.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
bash ./scripts/start-firebird.sh
./scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 </dev/null
