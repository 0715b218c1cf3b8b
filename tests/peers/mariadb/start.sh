#!/usr/bin/env bash
# Starts a private MariaDB server for the tests: own data folder below the build tree,
# 127.0.0.1 on a free port, a test database and a test user with a random password, and two
# accounts of the ed25519 plugin (one "ed25519 OR mysql_native_password") with database ED_DATABASE
# holding table t (one row).
# Writes <peers>/mariadb.env (HOST PORT USER PASSWORD DATABASE SOCKET ED_USER ED_OR_USER
# ED_PASSWORD ED_DATABASE).
set -euo pipefail
PEERS=${1:?peers folder}
HERE=$(cd "$(dirname "$0")" && pwd)
BASE="$PEERS/mariadb"
DATA="$BASE/data"
SOCK="$BASE/sock"
PIDFILE="$BASE/mariadbd.pid"
LOG="$BASE/mariadbd.log"
ENVFILE="$PEERS/mariadb.env"
ME=$(id -un)

mkdir -p "$PEERS"
# A server left behind by an earlier run goes first.
bash "$HERE/stop.sh" "$PEERS"
rm -rf "$DATA" "$SOCK"
mkdir -p "$BASE"

for tool in mariadb-install-db mariadbd mariadb mariadb-admin; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool fehlt (Paket mariadb-server/mariadb-client)" >&2; exit 1; }
done

INSTALL_ARGS=(--no-defaults --auth-root-authentication-method=socket --datadir="$DATA"
              --user="$ME" --skip-test-db)
if [ "$ME" != "root" ]; then
  INSTALL_ARGS+=(--auth-root-socket-user="$ME")
fi
if ! mariadb-install-db "${INSTALL_ARGS[@]}" >"$BASE/install.log" 2>&1; then
  cat "$BASE/install.log" >&2
  exit 1
fi

PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')

nohup mariadbd --no-defaults --user="$ME" --datadir="$DATA" --bind-address=127.0.0.1 \
  --port="$PORT" --socket="$SOCK" --pid-file="$PIDFILE" --skip-grant-tables=0 \
  --log-error="$LOG" --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
  --max-connections=300 </dev/null >/dev/null 2>&1 &
echo $! >"$BASE/launcher.pid"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
answers() { mariadb-admin --no-defaults --socket="$SOCK" -u"$ME" ping >/dev/null 2>&1; }
if ! wait_ready 600 "$BASE/launcher.pid" answers; then
  echo "mariadbd did not become ready" >&2
  [ -f "$LOG" ] && tail -n 40 "$LOG" >&2
  exit 1
fi

PASSWORD=$(/usr/bin/python3 -c 'import secrets; print(secrets.token_hex(16))')
DATABASE=zt_test
USER=zt_test
mariadb --no-defaults --socket="$SOCK" -u"$ME" <<SQL
CREATE DATABASE IF NOT EXISTS \`$DATABASE\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER IF NOT EXISTS '$USER'@'127.0.0.1' IDENTIFIED BY '$PASSWORD';
CREATE USER IF NOT EXISTS '$USER'@'localhost' IDENTIFIED BY '$PASSWORD';
GRANT ALL PRIVILEGES ON *.* TO '$USER'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$USER'@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL

# Accounts of the ed25519 plugin (auth_ed25519.so ships with mariadb-server).
ED_PASSWORD=$(/usr/bin/python3 -c 'import secrets; print(secrets.token_hex(16))')
ED_USER=zt_ed
ED_OR_USER=zt_ed_or
ED_DATABASE=zt_ed
{
  echo "INSTALL SONAME 'auth_ed25519';"
  echo "CREATE DATABASE IF NOT EXISTS \`$ED_DATABASE\` CHARACTER SET utf8mb4;"
  echo "CREATE TABLE \`$ED_DATABASE\`.t (id INT PRIMARY KEY, name VARCHAR(40));"
  echo "INSERT INTO \`$ED_DATABASE\`.t VALUES (1, 'Zeile per ed25519');"
  for h in 127.0.0.1 localhost; do
    echo "CREATE USER '$ED_USER'@'$h' IDENTIFIED VIA ed25519 USING PASSWORD('$ED_PASSWORD');"
    echo "CREATE USER '$ED_OR_USER'@'$h' IDENTIFIED VIA ed25519 USING PASSWORD('$ED_PASSWORD')"\
         "OR mysql_native_password USING PASSWORD('$ED_PASSWORD');"
    echo "GRANT ALL PRIVILEGES ON \`$ED_DATABASE\`.* TO '$ED_USER'@'$h';"
    echo "GRANT ALL PRIVILEGES ON \`$ED_DATABASE\`.* TO '$ED_OR_USER'@'$h';"
  done
} | mariadb --no-defaults --socket="$SOCK" -u"$ME"

umask 077
cat >"$ENVFILE.tmp" <<ENV
HOST=127.0.0.1
PORT=$PORT
USER=$USER
PASSWORD=$PASSWORD
DATABASE=$DATABASE
SOCKET=$SOCK
ED_USER=$ED_USER
ED_OR_USER=$ED_OR_USER
ED_PASSWORD=$ED_PASSWORD
ED_DATABASE=$ED_DATABASE
ENV
mv "$ENVFILE.tmp" "$ENVFILE"
echo "mariadb ready on 127.0.0.1:$PORT"
