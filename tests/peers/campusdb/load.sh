#!/usr/bin/env bash
# Creates the campus database on a running MariaDB server and loads schema and seed data.
# Usage: load.sh <peers folder> <sql folder> [database]
# Reads <peers>/mariadb.env, writes <peers>/campusdb.env (the same keys, DATABASE = the campus db).
set -euo pipefail
PEERS=${1:?peers folder}
SQL=${2:?sql folder}
DB=${3:-pq7}
ENVFILE="$PEERS/mariadb.env"
[ -f "$ENVFILE" ] || { echo "$ENVFILE fehlt: der MariaDB-Server läuft nicht" >&2; exit 1; }
case "$DB" in
  *[!A-Za-z0-9_]*|"") echo "ungültiger Datenbankname: $DB" >&2; exit 1 ;;
esac
HOST=$(sed -n 's/^HOST=//p' "$ENVFILE")
PORT=$(sed -n 's/^PORT=//p' "$ENVFILE")
USER=$(sed -n 's/^USER=//p' "$ENVFILE")
PASSWORD=$(sed -n 's/^PASSWORD=//p' "$ENVFILE")
SOCKET=$(sed -n 's/^SOCKET=//p' "$ENVFILE")

# The password goes through a 0600 option file, never the command line.
umask 077
OPTS=$(mktemp)
trap 'rm -f "$OPTS"' EXIT
printf '[client]\nhost=%s\nport=%s\nuser=%s\npassword=%s\ndefault-character-set=utf8mb4\n' \
  "$HOST" "$PORT" "$USER" "$PASSWORD" >"$OPTS"

{
  echo "DROP DATABASE IF EXISTS \`$DB\`;"
  echo "CREATE DATABASE \`$DB\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;"
  echo "USE \`$DB\`;"
  for f in "$SQL"/schema/*.sql "$SQL"/seed/*.sql; do
    [ -f "$f" ] || continue
    cat "$f"
    echo
  done
} | mariadb --defaults-extra-file="$OPTS" --batch

cat >"$PEERS/campusdb.env.tmp" <<ENV
HOST=$HOST
PORT=$PORT
USER=$USER
PASSWORD=$PASSWORD
DATABASE=$DB
SOCKET=$SOCKET
ENV
mv "$PEERS/campusdb.env.tmp" "$PEERS/campusdb.env"
echo "campus database $DB ready on $HOST:$PORT"
