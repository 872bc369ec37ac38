#!/bin/sh
# The whole test suite: installs what is missing, starts the Firebird server
# on loopback, builds with warnings as errors and runs ctest; then builds the
# sanitizer preset (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# the tests below the front ends (db, engine, baseline, steps) once under it.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ "$(id -u)" -eq 0 ]; then bash ./scripts/start-firebird.sh; else sudo bash ./scripts/start-firebird.sh; fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVTORV_WERROR=ON >/dev/null
ninja -C build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 </dev/null)

cmake --preset asan >/dev/null
cmake --build --preset asan --target core_tests
ctest --preset asan </dev/null
