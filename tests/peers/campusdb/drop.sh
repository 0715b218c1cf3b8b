#!/usr/bin/env bash
# Drops the campus test database again and removes <peers>/campusdb.env.
set -u
PEERS=${1:?peers folder}
ENVFILE="$PEERS/campusdb.env"
[ -f "$ENVFILE" ] || exit 0
HOST=$(sed -n 's/^HOST=//p' "$ENVFILE")
PORT=$(sed -n 's/^PORT=//p' "$ENVFILE")
USER=$(sed -n 's/^USER=//p' "$ENVFILE")
PASSWORD=$(sed -n 's/^PASSWORD=//p' "$ENVFILE")
DB=$(sed -n 's/^DATABASE=//p' "$ENVFILE")
umask 077
OPTS=$(mktemp)
trap 'rm -f "$OPTS"' EXIT
printf '[client]\nhost=%s\nport=%s\nuser=%s\npassword=%s\n' "$HOST" "$PORT" "$USER" "$PASSWORD" >"$OPTS"
mariadb --defaults-extra-file="$OPTS" -e "DROP DATABASE IF EXISTS \`$DB\`;" || true
rm -f "$ENVFILE"
exit 0
