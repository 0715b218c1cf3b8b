#!/usr/bin/env bash
# Starts the MySQL-protocol stand-in (server.py) for the database login tests: its listeners on
# free ports of 127.0.0.1, a TLS certificate signed by a throw-away test CA, and a second,
# unrelated CA whose check must fail. When a name of this machine (its host name) resolves to a
# loopback address, the listeners answer there too: a name that is not loopback by its text.
# A second TLS listener shows a certificate of the same CA for another host name.
# Writes <peers>/mysqlstandin.env: HOST SWITCH_CLEAR_PORT SWITCH_DIALOG_PORT GREET_CLEAR_PORT
# TLS_PORT TLS_OTHER_NAME_PORT PLAIN_PORT STALL_PORT SHA2_PORT SHA2_TLS_PORT SHA2_PASSWORD CA_FILE OTHER_CA_FILE
# REMOTE_NAME (empty when no such name) LOG.
set -euo pipefail
PEERS=${1:?peers folder}
HERE=$(cd "$(dirname "$0")" && pwd)
BASE="$PEERS/mysqlstandin"
ENVFILE="$PEERS/mysqlstandin.env"

command -v openssl >/dev/null 2>&1 || { echo "openssl fehlt" >&2; exit 1; }
mkdir -p "$PEERS"
bash "$HERE/stop.sh" "$PEERS"
rm -rf "$BASE"
mkdir -p "$BASE"
chmod 700 "$BASE"

NAME=$(hostname 2>/dev/null || true)
ADDR=
if [ -n "$NAME" ] && [ "$NAME" != localhost ]; then
  # A name that does not resolve is no such name (getent fails, which would end the script).
  ADDR=$(getent ahostsv4 "$NAME" 2>/dev/null | awk 'NR == 1 { print $1 }' || true)
fi
case "$ADDR" in
  127.*) ;;
  *) NAME=; ADDR= ;;
esac

ca() { # ca <file stem> <common name>
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" -keyout "$BASE/$1.key" -out "$BASE/$1.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
ca ca "Zentrive MySQL Test CA"
ca other "Zentrive Fremde Test CA"
SAN="IP:127.0.0.1,DNS:localhost"
[ -n "$NAME" ] && SAN="$SAN,DNS:$NAME"
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$BASE/server.key" -out "$BASE/server.csr" 2>/dev/null
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$SAN" >"$BASE/ext.cnf"
openssl x509 -req -in "$BASE/server.csr" -CA "$BASE/ca.pem" -CAkey "$BASE/ca.key" -CAcreateserial \
  -days 2 -extfile "$BASE/ext.cnf" -out "$BASE/server.pem" 2>/dev/null
# The same CA, a certificate for another name only.
openssl req -newkey rsa:2048 -nodes -subj "/CN=andere.example" -keyout "$BASE/othername.key" -out "$BASE/othername.csr" 2>/dev/null
printf 'subjectAltName=DNS:andere.example\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$BASE/othername.cnf"
openssl x509 -req -in "$BASE/othername.csr" -CA "$BASE/ca.pem" -CAkey "$BASE/ca.key" -CAcreateserial \
  -days 2 -extfile "$BASE/othername.cnf" -out "$BASE/othername.pem" 2>/dev/null
chmod 600 "$BASE"/*.key
: >"$BASE/log.jsonl"

nohup /usr/bin/python3 "$HERE/server.py" --env-file "$BASE/server.env" --log "$BASE/log.jsonl" \
  --cert "$BASE/server.pem" --key "$BASE/server.key" \
  --other-cert "$BASE/othername.pem" --other-key "$BASE/othername.key" --also-host "$ADDR" \
  </dev/null >"$BASE/server.log" 2>&1 &
echo $! >"$BASE/server.pid"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
ready=0
wait_ready 100 "$BASE/server.pid" test -s "$BASE/server.env" || ready=$?
if [ "$ready" != 0 ]; then
  echo "MySQL stand-in did not start" >&2
  cat "$BASE/server.log" >&2 || true
  exit 1
fi
{ cat "$BASE/server.env"; echo "CA_FILE=$BASE/ca.pem"; echo "OTHER_CA_FILE=$BASE/other.pem"
  echo "REMOTE_NAME=$NAME"; echo "LOG=$BASE/log.jsonl"; } >"$ENVFILE.tmp"
mv "$ENVFILE.tmp" "$ENVFILE"
echo "MySQL stand-in ready: $(grep '^TLS_PORT=' "$ENVFILE"), name ${NAME:-(none)}"
