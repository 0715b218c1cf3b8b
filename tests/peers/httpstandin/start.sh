#!/usr/bin/env bash
# Starts the HTTP stand-in (server.py) for the tests: plain http on two free ports and https on a
# third with a certificate for 127.0.0.1 (not localhost) signed by a throw-away test CA.
# Writes <peers>/httpstandin.env: HOST PORT PORT2 TLS_PORT BASE BASE2 TLS_BASE POSTAL_ROOT
# STAT_ROOT CA_FILE (see server.py for the paths it serves).
set -euo pipefail
PEERS=${1:?peers folder}
HERE=$(cd "$(dirname "$0")" && pwd)
BASE="$PEERS/httpstandin"
ENVFILE="$PEERS/httpstandin.env"

mkdir -p "$PEERS"
bash "$HERE/stop.sh" "$PEERS"
rm -rf "$BASE"
mkdir -p "$BASE"
chmod 700 "$BASE"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zentrive Test CA" \
  -keyout "$BASE/ca.key" -out "$BASE/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$BASE/server.key" -out "$BASE/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$BASE/ext.cnf"
openssl x509 -req -in "$BASE/server.csr" -CA "$BASE/ca.pem" -CAkey "$BASE/ca.key" -CAcreateserial \
  -days 2 -extfile "$BASE/ext.cnf" -out "$BASE/server.pem" 2>/dev/null

nohup /usr/bin/python3 "$HERE/server.py" --env-file "$BASE/server.env" --data "$HERE" \
  --tls-cert "$BASE/server.pem" --tls-key "$BASE/server.key" </dev/null >"$BASE/server.log" 2>&1 &
echo $! >"$BASE/server.pid"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
ready=0
wait_ready 100 "$BASE/server.pid" test -s "$BASE/server.env" || ready=$?
if [ "$ready" = 1 ]; then
  echo "HTTP stand-in did not start" >&2
  cat "$BASE/server.log" >&2 || true
  exit 1
fi
[ "$ready" = 0 ] || { echo "HTTP stand-in did not become ready" >&2; exit 1; }
{ cat "$BASE/server.env"; echo "CA_FILE=$BASE/ca.pem"; } >"$ENVFILE.tmp"
mv "$ENVFILE.tmp" "$ENVFILE"
echo "HTTP stand-in ready: $(grep '^BASE=' "$ENVFILE")"
