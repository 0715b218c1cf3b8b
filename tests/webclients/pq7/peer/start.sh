#!/usr/bin/env bash
# Starts the campus web-service stand-in with the data of these tests (seed_pq7.json) on a free
# port of 127.0.0.1. Writes <peers>/pq7soap.env: URL USER PASSWORD (URL without a trailing "/").
set -euo pipefail
PEERS=${1:?peers folder}
STANDIN=${2:?folder of the campus SOAP stand-in}
HERE=$(cd "$(dirname "$0")" && pwd)
BASE="$PEERS/pq7soap"
ENVFILE="$PEERS/pq7soap.env"
PY=/usr/bin/python3

bash "$HERE/stop.sh" "$PEERS"
rm -rf "$BASE"
mkdir -p "$BASE"
chmod 700 "$BASE"
nohup "$PY" "$STANDIN/campussoap.py" --port-file "$BASE/port" --seed "$HERE/seed_pq7.json" \
  </dev/null >"$BASE/log" 2>&1 &
echo $! >"$BASE/pid"
# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../peers/peerlib.sh"
if ! wait_ready 100 "$BASE/pid" test -s "$BASE/port"; then
  echo "campus SOAP stand-in (pq7 data) did not start" >&2
  cat "$BASE/log" >&2 || true
  exit 1
fi
PORT=$(cat "$BASE/port")
curl -sf "http://127.0.0.1:$PORT/soap/core.wsdl" >/dev/null
read_login() { "$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["login"][sys.argv[2]])' "$HERE/seed_pq7.json" "$1"; }
umask 077
cat >"$ENVFILE.tmp" <<ENV
URL=http://127.0.0.1:$PORT
USER=$(read_login username)
PASSWORD=$(read_login password)
ENV
mv "$ENVFILE.tmp" "$ENVFILE"
echo "campus SOAP stand-in with pq7 data on 127.0.0.1:$PORT"
