#!/usr/bin/env bash
# Starts the campus web-service stand-in twice on free ports of 127.0.0.1: plain http, and TLS
# with a server certificate of a private test CA. Writes <peers>/campussoap.env:
# URL TLS_URL CA_FILE USER PASSWORD ROOT (URL and TLS_URL are base addresses without "/").
set -euo pipefail
PEERS=${1:?peers folder}
HERE=$(cd "$(dirname "$0")" && pwd)
BASE="$PEERS/campussoap"
ENVFILE="$PEERS/campussoap.env"
PY=/usr/bin/python3

bash "$HERE/stop.sh" "$PEERS"
rm -rf "$BASE"
mkdir -p "$BASE"
chmod 700 "$BASE"

# A private CA and a server certificate for 127.0.0.1 signed by it.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zentrive Test CA" \
  -keyout "$BASE/ca.key" -out "$BASE/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$BASE/server.key" -out "$BASE/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >"$BASE/ext.cnf"
openssl x509 -req -in "$BASE/server.csr" -CA "$BASE/ca.pem" -CAkey "$BASE/ca.key" -CAcreateserial \
  -days 2 -extfile "$BASE/ext.cnf" -out "$BASE/server.pem" 2>/dev/null

start_one() {
  local name=$1; shift
  nohup "$PY" "$HERE/campussoap.py" --port-file "$BASE/$name.port" "$@" </dev/null >"$BASE/$name.log" 2>&1 &
  echo $! >"$BASE/$name.pid"
}
start_one plain
start_one tls --tls "$BASE/server.pem" "$BASE/server.key"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
for name in plain tls; do
  if ! wait_ready 100 "$BASE/$name.pid" test -s "$BASE/$name.port"; then
    echo "campus SOAP stand-in ($name) did not start" >&2
    cat "$BASE/$name.log" >&2 || true
    exit 1
  fi
done
PORT=$(cat "$BASE/plain.port")
TLS_PORT=$(cat "$BASE/tls.port")
curl -sf "http://127.0.0.1:$PORT/soap/core.wsdl" >/dev/null
curl -sf --cacert "$BASE/ca.pem" "https://127.0.0.1:$TLS_PORT/soap/core.wsdl" >/dev/null

USER_NAME=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["login"]["username"])' "$HERE/seed.json")
PASSWORD=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["login"]["password"])' "$HERE/seed.json")
cat >"$ENVFILE.tmp" <<ENV
URL=http://127.0.0.1:$PORT
TLS_URL=https://127.0.0.1:$TLS_PORT
CA_FILE=$BASE/ca.pem
USER=$USER_NAME
PASSWORD=$PASSWORD
ROOT=http://pq7.campus.local/soap/
ENV
chmod 600 "$ENVFILE.tmp"
mv "$ENVFILE.tmp" "$ENVFILE"
echo "campus SOAP stand-in ready on 127.0.0.1:$PORT (http) and :$TLS_PORT (https)"
