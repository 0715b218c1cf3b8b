#!/usr/bin/env bash
# Starts addresssoap.py on a free port of 127.0.0.1 against the campus database fixture.
# Writes <peers>/regionrollsoap.env: URL USER PASSWORD.
set -euo pipefail
PEERS=${1:?peers folder}
HERE=$(cd "$(dirname "$0")" && pwd)
BASE="$PEERS/regionrollsoap"
SEED="$HERE/../../../../peers/campussoap/seed.json"
bash "$HERE/stop.sh" "$PEERS"
rm -rf "$BASE"
mkdir -p "$BASE"
chmod 700 "$BASE"
[ -f "$PEERS/campusdb.env" ] || { echo "campus database fixture missing" >&2; exit 1; }
nohup /usr/bin/python3 "$HERE/addresssoap.py" --port-file "$BASE/port" --campus-env "$PEERS/campusdb.env" \
  --seed "$SEED" </dev/null >"$BASE/server.log" 2>&1 &
echo $! >"$BASE/server.pid"
# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../../peers/peerlib.sh"
wait_ready 100 "$BASE/server.pid" test -s "$BASE/port" || { echo "address SOAP stand-in did not start" >&2; cat "$BASE/server.log" >&2; exit 1; }
PORT=$(cat "$BASE/port")
USER_NAME=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["login"]["username"])' "$SEED")
PASSWORD=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["login"]["password"])' "$SEED")
umask 077
printf 'URL=http://127.0.0.1:%s\nUSER=%s\nPASSWORD=%s\n' "$PORT" "$USER_NAME" "$PASSWORD" >"$PEERS/regionrollsoap.env.tmp"
mv "$PEERS/regionrollsoap.env.tmp" "$PEERS/regionrollsoap.env"
echo "address SOAP stand-in ready on 127.0.0.1:$PORT"
