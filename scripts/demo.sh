#!/bin/sh
# The tool's main job on this machine: installs what is missing, builds,
# prepares ./demo (ToRv.ini naming a database that does not exist yet, and a
# security database QXPLENUC.FDB) and starts the tool there on the embedded
# engine. Without a display it runs the console front end.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh cvtorv
demo="$(pwd)/demo"
mkdir -p "$demo"
cp build/cvtorv "$demo/cvtorv"
if [ ! -f "$demo/ToRv.ini" ]; then
    cat > "$demo/ToRv.ini" <<INI
[DATABASE]
DIRETORIO=$demo/TORV.FDB
SERVIDOR=
INI
fi
if [ ! -f "$demo/QXPLENUC.FDB" ]; then
    # The host application's own file; the tool never creates it.
    isql-fb -q -ch ISO8859_1 <<SQL
create database '$demo/QXPLENUC.FDB' user 'SYSDBA' page_size 4096 default character set ISO8859_1;
create table UCTABRIGHTS (UCIDUSER integer, UCMODULE varchar(50), UCCOMPNAME varchar(127));
insert into UCTABRIGHTS values (1, 'Cadastro', 'mnuClientes');
insert into UCTABRIGHTS values (1, 'Estoque', 'mnuItens');
insert into UCTABRIGHTS values (2, 'Relatorios', 'mnuRelatorios');
commit;
SQL
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$demo/cvtorv"
fi
echo "No display: running the console front end (cvtorv --console)."
exec "$demo/cvtorv" --console
