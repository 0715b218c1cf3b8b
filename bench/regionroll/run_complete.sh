#!/usr/bin/env bash
# Completing COUNT addresses (default 1,000) against the campus SOAP stand-in and the
# postal-code stand-in: half of the postal codes in the local table, half through the REST
# service. Beside it peer_complete.py making the same SOAP and REST calls. Prints the best wall
# time of RUNS runs, the peak memory and the ratio. Usage: bench/regionroll/run_complete.sh [build] [count]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
COUNT=${2:-1000}
RUNS=${RUNS:-3}
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
EXE="$BUILD/bench-bin/zt_bench_regionroll"
PY=/usr/bin/python3
[ -x "$EXE" ] || { echo "build the target zt_bench_regionroll first ($EXE missing)" >&2; exit 1; }
WORK=$(mktemp -d)
INI="$BUILD/bench-bin/zt_bench_regionroll.ini"
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"; rm -f "$INI"; }
trap cleanup EXIT
FIRST=50001

# Seed with COUNT equal addresses (only id and postal code differ), the postal answers and the local table.
mkdir -p "$WORK/data"
cp "$ROOT/tests/peers/httpstandin/statoffice.json" "$WORK/data/"
"$PY" - "$ROOT/tests/peers/campussoap/seed.json" "$WORK" "$FIRST" "$COUNT" <<'GEN'
import json, sys
seed_in, work, first, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
seed = json.load(open(seed_in, encoding='utf-8'))
localities, local, rows = {}, {}, []
for i in range(count):
    address_id = first + i
    if i % 2:
        code = '%05d' % (10000 + i)
        localities[code] = [{"federalState": {"key": "09"}, "district": {"key": "09%03d" % (i % 1000)},
                             "municipality": {"name": "Gemeinde %d" % i}}]
    else:
        code = '%05d' % (60000 + i)
        local[code] = ["05%03d" % (i % 1000), "05"]
        rows.append("INSERT INTO ct_p7_application_zipcodes VALUES (%d, '2024-01-01 00:00:00', 'Ort %d', '%s', '%s', '05');"
                    % (int(code), i, code, local[code][0]))
    seed['addresses'].append({'id': str(address_id), 'profileId': '1001', 'type': '0', 'groupId': '0', 'active': 'true',
                              'correspondence': 'true', 'street': 'Hauptstraße 1', 'zip': code, 'city': 'Stadt',
                              'countryId': '1'})
json.dump(seed, open(work + '/seed.json', 'w', encoding='utf-8'), ensure_ascii=False)
json.dump({'localities': localities, 'errors': {}}, open(work + '/data/postalcodes.json', 'w', encoding='utf-8'))
json.dump(local, open(work + '/local.json', 'w', encoding='utf-8'))
open(work + '/zip.sql', 'w').write(
    "CREATE TABLE ct_p7_application_zipcodes (id integer, stamp datetime, city varchar(255), zipcode varchar(10), "
    "districtcode varchar(10), landcode varchar(10));\nBEGIN;\n" + "\n".join(rows) + "\nCOMMIT;\n")
GEN

"$PY" "$ROOT/tests/peers/campussoap/campussoap.py" --port-file "$WORK/soap.port" --seed "$WORK/seed.json" >"$WORK/soap.log" 2>&1 &
PIDS+=($!)
"$PY" "$ROOT/tests/peers/httpstandin/server.py" --env-file "$WORK/http.env" --data "$WORK/data" >"$WORK/http.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 1 100); do [ -s "$WORK/soap.port" ] && [ -s "$WORK/http.env" ] && break; sleep 0.1; done
SOAP="http://127.0.0.1:$(cat "$WORK/soap.port")"
POSTAL=$(sed -n 's/^POSTAL_ROOT=//p' "$WORK/http.env")
USER_NAME=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["login"]["username"])' "$WORK/seed.json")
PASSWORD=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["login"]["password"])' "$WORK/seed.json")
umask 077
printf '[Pq7SoapSettings]\r\nurl=%s\r\nUsername=%s\r\nPassword=%s\r\n' "$SOAP" "$USER_NAME" "$PASSWORD" >"$INI"

measure() {
  local log="$WORK/time.log" out
  out=$(measure_in "$log" "$@") || { cat "$log" >&2; exit 1; }
  grep -E "^(done|peer)|User time|System time" "$log" >&2 || true
  echo "$out"
}
reset() {
  curl -sf -X POST "$SOAP/__reset" >/dev/null
  curl -sf "$POSTAL/_reset" >/dev/null
  rm -f "$WORK/zip.db"
  sqlite3 "$WORK/zip.db" <"$WORK/zip.sql"
}
# Templates: the envelopes of one run of ours as the stand-in recorded them.
reset
"$EXE" complete "$WORK/zip.db" "$FIRST" 2 "$POSTAL" 2>/dev/null
curl -sf "$SOAP/__requests" | "$PY" -c '
import json, sys
out = {}
for r in json.load(sys.stdin):
    kind = {"login": "login", "fetchProfileAddressById": "fetch", "saveProfileAddress": "save"}.get(r.get("operation"))
    if kind and kind not in out:
        out[kind] = {k: r[k] for k in ("path", "soapAction", "contentType", "body")}
json.dump(out, open(sys.argv[1], "w"))' "$WORK/templates.json"

best_ours=999999999; best_peer=999999999; rss_ours=0; rss_peer=0
for _ in $(seq 1 "$RUNS"); do
  reset
  read -r w r < <(measure "$EXE" complete "$WORK/zip.db" "$FIRST" "$COUNT" "$POSTAL")
  keep_best best_ours rss_ours "$w" "$r"
  echo "postal requests (ours): $(curl -sf "$POSTAL/_count" | "$PY" -c 'import json,sys; print(json.load(sys.stdin)["total"])')"
  reset
  read -r w r < <(measure "$PY" "$HERE/peer_complete.py" "$SOAP" "$POSTAL" "$WORK/templates.json" "$FIRST" "$COUNT" "$WORK/local.json")
  keep_best best_peer rss_peer "$w" "$r"
done
printf 'completion of %s addresses: ours %s ms (peak %s kB), plain script %s ms (peak %s kB), ratio %s\n' \
  "$COUNT" "$best_ours" "$rss_ours" "$best_peer" "$rss_peer" \
  "$(awk -v a="$best_ours" -v b="$best_peer" 'BEGIN { printf "%.2f", a / b }')"
