#!/bin/sh
# Builds the Debian package ./cvtorv_<version>_amd64.deb (program only, no
# tests) and checks it with lintian, which must report no error.
# Library dependencies come from dpkg-shlibdeps (which needs `file`); the
# embedded engine is named in CMakeLists.txt.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
need=""
command -v dpkg-shlibdeps >/dev/null || need="$need dpkg-dev"
command -v file >/dev/null || need="$need file"
command -v desktop-file-validate >/dev/null || need="$need desktop-file-utils"
command -v lintian >/dev/null || need="$need lintian"
command -v gzip >/dev/null || need="$need gzip"
if [ -n "$need" ]; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends $need </dev/null
fi
desktop-file-validate packaging/cvtorv.desktop

launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVTORV_TESTS=OFF $launcher >/dev/null
ninja -C build-pkg
rm -f build-pkg/cvtorv_*.deb
(cd build-pkg && cpack -G DEB)
rm -f cvtorv_*_amd64.deb
cp build-pkg/cvtorv_*_amd64.deb .
deb=$(ls cvtorv_*_amd64.deb)
dpkg-deb -f "$deb"
dpkg-deb --contents "$deb"
# Errors fail the build; warnings are shown.
lintian --fail-on error "$deb"
echo "$deb"
