#!/bin/sh
# The whole test suite: installs what is missing, checks that every C++ file
# stands as .clang-format writes it, starts the Firebird server on loopback,
# builds with warnings as errors and runs ctest; then builds the
# sanitizer preset (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# the tests below the front ends (db, engine, baseline, steps) once under it.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The format first: a file off .clang-format fails the test command. The files
# stand as Debian 12's clang-format 14 writes them; later majors lay out some
# constructs differently (Debian 13's 19: `struct stat st{}`), so they do not judge.
formato=$(clang-format --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
if [ "$formato" != 14 ]; then
    echo "clang-format ${formato:-?} (the files follow clang-format 14, Debian 12's): format not checked"
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
else
    echo "not a git checkout: format not checked"
fi
if [ "$(id -u)" -eq 0 ]; then bash ./scripts/start-firebird.sh; else sudo bash ./scripts/start-firebird.sh; fi

# The server opens the test databases as user firebird: a checkout it cannot
# reach (under /root, say) keeps them in a folder of /var/tmp instead.
alcanca() { if [ "$(id -u)" -eq 0 ]; then runuser -u firebird -- test -x "$1"; else sudo -u firebird test -x "$1"; fi; }
dados() { :; }
if ! alcanca "$PWD" 2>/dev/null; then
    fora="/var/tmp/cvtorv-testdata-$(printf %s "$PWD" | md5sum | cut -c1-12)"
    echo "test databases in $fora (user firebird cannot reach $PWD)"
    dados() { echo "-DCVTORV_TESTDATA_DIR=$fora/$1"; }
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVTORV_WERROR=ON $(dados build) >/dev/null
ninja -C build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 </dev/null)

cmake --preset asan $(dados asan) >/dev/null
cmake --build --preset asan --target core_tests
# The preset runs with intercept_tls_get_addr=0: calls into the embedded engine
# run on threads of their own (see db/trava_presa.h), and LeakSanitizer's
# tracking of the engine's dynamic TLS for those threads crashes its tracer at exit.
ctest --preset asan </dev/null
