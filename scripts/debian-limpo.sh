#!/bin/bash
# Tries this checkout as a plant's IT person would, on freshly bootstrapped
# Debian systems (debootstrap, stock /etc/hosts: localhost is also ::1),
# Debian 12 (Firebird 3) unless the third argument says 13 (Firebird 4):
#   ci      the test command (.ci/run) of a clone under /root
#   pacote  ./scripts/package.sh there, then the package installed alone in a
#           second fresh system and the tool run on the embedded engine
# Each runs in namespaces of its own (processes, mounts, and for the tests a
# network with loopback only), so this machine's Firebird server and
# processes are never touched. Needs root, debootstrap and network access to
# deb.debian.org. Usage: scripts/debian-limpo.sh [ci|pacote|tudo] [WORKDIR] [12|13]
set -eu
o_que=${1:-tudo}
versao=${3:-12}
case "$versao" in
12) nome=bookworm padrao=/var/tmp/cvtorv-debian-limpo ;;
13) nome=trixie padrao=/var/tmp/cvtorv-debian13-limpo ;;
*) echo "debian-limpo: Debian $versao? use 12 ou 13" >&2; exit 2 ;;
esac
base=${2:-$padrao}
[ -n "$base" ] || base=$padrao
fonte=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "debian-limpo: precisa de root (debootstrap, chroot, unshare)" >&2; exit 1; }
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap </dev/null
mkdir -p "$base"

novo() {  # a fresh Debian $versao at $1
    rm -rf "$1"
    debootstrap "$nome" "$1" http://deb.debian.org/debian >"$1.debootstrap.log" 2>&1
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\nff02::1\t\tip6-allnodes\nff02::2\t\tip6-allrouters\n' \
        >"$1/etc/hosts"
    cp /etc/resolv.conf "$1/etc/resolv.conf"
}

dentro() {  # dentro ROOT rede|semrede COMMAND: COMMAND as root of ROOT
    local raiz=$1 rede=$2
    shift 2
    local flags="-p -f -m"
    [ "$rede" = semrede ] && flags="$flags -n"
    # shellcheck disable=SC2016
    unshare $flags /bin/bash -c '
        set -e; R=$1; shift
        ip link set lo up 2>/dev/null || true
        mount --bind /dev "$R/dev"; mount --bind /dev/pts "$R/dev/pts"
        mount -t proc proc "$R/proc"; mount -t tmpfs tmpfs "$R/run"; mount -t tmpfs tmpfs "$R/dev/shm"
        exec chroot "$R" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 /bin/bash -c "$*"' _ "$raiz" "$@"
}

clona() {  # this checkout's HEAD into ROOT/root/cvtorv
    rm -rf "$1/root/cvtorv"
    git clone -q "$fonte" "$1/root/cvtorv"
}

if [ "$o_que" = ci ] || [ "$o_que" = tudo ]; then
    R="$base/ci"
    novo "$R"
    clona "$R"
    # Packages come from the network; the tests then run without it.
    dentro "$R" rede "cd /root/cvtorv && ./scripts/install-deps.sh" >"$base/ci-deps.log" 2>&1
    inicio=$(date +%s)
    if dentro "$R" semrede "cd /root/cvtorv && bash .ci/run </dev/null" >"$base/ci.log" 2>&1; then
        echo "ci: passou em $(($(date +%s) - inicio)) s ($base/ci.log)"
    else
        echo "ci: FALHOU ($base/ci.log)"
        exit 1
    fi
fi

if [ "$o_que" = pacote ] || [ "$o_que" = tudo ]; then
    P="$base/pacote" I="$base/instalacao"
    novo "$P"
    novo "$I"
    clona "$P"
    dentro "$P" rede "cd /root/cvtorv && ./scripts/package.sh </dev/null" >"$base/pacote.log" 2>&1
    if grep -E '^[EW]: ' "$base/pacote.log"; then echo "pacote: lintian reclamou ($base/pacote.log)"; exit 1; fi
    cp "$P"/root/cvtorv/cvtorv_*_amd64.deb "$I/root/"
    for d in "$I"/root/cvtorv_*_amd64.deb; do echo "pacote: $(basename "$d"), $(($(stat -c %s "$d") / 1024)) KiB"; done
    dentro "$I" rede "cd /root && apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./cvtorv_*_amd64.deb </dev/null" \
        >"$base/instalacao.log" 2>&1
    # The host application's folder: its security database and ToRv.ini; the
    # database itself is created by the run (embedded engine, no network).
    # QXPLENUC.FDB is the host application's file, made as scripts/demo.sh does,
    # by the building system's isql-fb: the same release, so the same format.
    mkdir -p "$I/root/TORV" "$P/root/TORV"
    rm -f "$P/root/TORV/QXPLENUC.FDB"
    dentro "$P" semrede "isql-fb -q -ch ISO8859_1 <<SQL
create database '/root/TORV/QXPLENUC.FDB' user 'SYSDBA' page_size 4096 default character set ISO8859_1;
create table UCTABRIGHTS (UCIDUSER integer, UCMODULE varchar(50), UCCOMPNAME varchar(127));
insert into UCTABRIGHTS values (1, 'Cadastro', 'mnuClientes');
commit;
SQL"
    cp "$P/root/TORV/QXPLENUC.FDB" "$I/root/TORV/"
    printf '[DATABASE]\nDIRETORIO=TORV.FDB\nSERVIDOR=\nSENHA=\n' >"$I/root/TORV/ToRv.ini"
    inicio=$(date +%s%N)
    if dentro "$I" semrede "cd / && cvtorv --console --dir /root/TORV --fluxo 0 </dev/null" >"$base/execucao.log" 2>&1; then
        echo "pacote: instalado sozinho, a execução terminou em $((($(date +%s%N) - inicio) / 1000000)) ms ($base/execucao.log)"
    else
        echo "pacote: a execução FALHOU ($base/execucao.log)"
        exit 1
    fi
fi
