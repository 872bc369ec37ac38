#!/bin/sh
# Makes the pictures in docs/ from the real program under a virtual X server
# of 1024x768 (a plant's small screen): the question about the rows that the
# pending keys refuse (13 of them), the whole screen with it, and the window
# after a run with alerts: with the folder, database and version it worked on,
# and with the alert panel open. Needs the Firebird server on loopback
# (scripts/start-firebird.sh) and builds the program when it is missing.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
need=""
for p in xvfb xdotool x11-apps netpbm; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends $need </dev/null
fi
[ -x build/cvtorv ] || ./scripts/build.sh cvtorv
bash scripts/start-firebird.sh >/dev/null

senha=${CVTORV_PASSWORD:-plumtiger}
work=$(mktemp -d /tmp/cvtorv-shot.XXXXXX)
chmod 777 "$work"
cp build/cvtorv "$work/cvtorv"
# A database at version 28 holding only the tables that make it the
# application's and 13 machines without a code: the run asks about them, then
# steps 29-45 run and most of their statements fail, each one an alert.
isql-fb -q -user SYSDBA -password "$senha" <<SQL
create database 'localhost:$work/TORV.FDB' page_size 4096 default character set ISO8859_1;
create table OP_PARAM (COD_PARAM integer, VER_CV integer);
insert into OP_PARAM values (1, 28);
create table OP_CADPNEU (COD_PNEU integer, COD_ENTRADA integer);
create table NUCLEOS (COD_NUCLEO integer);
create table OP_ROLETADEIRA (COD_ROLET integer, DESC_ROLET varchar(40));
commit;
set term ^;
execute block as declare i integer = 1; begin while (i <= 13) do begin
  insert into OP_ROLETADEIRA values (null, 'ROLETADEIRA SEM CODIGO ' || :i); i = i + 1; end end^
set term ;^
commit;
create database 'localhost:$work/QXPLENUC.FDB' page_size 4096 default character set ISO8859_1;
create table UCTABRIGHTS (UCIDUSER integer, UCMODULE varchar(50), UCCOMPNAME varchar(127));
insert into UCTABRIGHTS values (1, 'Cadastro', 'mnuClientes');
commit;
SQL
printf '[DATABASE]\nDIRETORIO=%s/TORV.FDB\nSERVIDOR=localhost\nSENHA=%s\n' "$work" "$senha" > "$work/ToRv.ini"

disp=:97
Xvfb $disp -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
prog=""
cleanup() {
    if [ -n "$prog" ]; then kill "$prog" 2>/dev/null || true; wait "$prog" 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$disp
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$work/cvtorv" &
prog=$!
win=""
for i in $(seq 100); do
    win=$(xdotool search --onlyvisible --name '^Converte TORV' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 0.5
# "Executar" (220,239 75x25 on the first page, below the tab bar).
xdotool mousemove --window "$win" 257 277 click 1
# The question about the refused rows: the dialog, and the whole screen with it.
pergunta=""
for i in $(seq 100); do
    pergunta=$(xdotool search --onlyvisible --name '^CVTORV$' 2>/dev/null | head -n 1) && [ -n "$pergunta" ] && break
    sleep 0.1
done
[ -n "$pergunta" ] || { echo "the question did not appear" >&2; exit 1; }
sleep 0.5
xwd -silent -id "$pergunta" | xwdtopnm 2>/dev/null | pnmtopng > docs/pergunta-linhas-recusadas.png
xwd -silent -root | xwdtopnm 2>/dev/null | pnmtopng > docs/tela-1024x768-pergunta.png
echo "docs/pergunta-linhas-recusadas.png docs/tela-1024x768-pergunta.png"
# "Não" has the focus: "-" moves it back to "Sim", Enter goes ahead.
xdotool key minus Return
sleep 0.5
# The end of the run asks nothing but shows messages: close each with Enter
# until only the main window is left and the alert label is up.
for i in $(seq 600); do
    sleep 0.2
    others=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$win" || true)
    if [ -n "$others" ]; then
        for w in $others; do xdotool key --window "$w" Return 2>/dev/null || true; done
        continue
    fi
    grep -q '^.* fim: ' "$work/ToRv.log" 2>/dev/null && break
done
# The folder's state is read again after the run, on a thread of its own.
sleep 1.5
xwd -silent -id "$win" | xwdtopnm 2>/dev/null | pnmtopng > docs/janela-depois.png
echo "docs/janela-depois.png"
# Open the alert panel by its label.
xdotool mousemove --window "$win" 200 60 click 1
sleep 0.5
xwd -silent -id "$win" | xwdtopnm 2>/dev/null | pnmtopng > docs/janela-alertas.png
echo "docs/janela-alertas.png"
tail -n 5 "$work/ToRv.log"
