#!/usr/bin/env bash
# 1,000 x (fetchProfileAddressById + saveProfileAddress) through our proxy against the campus
# SOAP stand-in, beside one curl process posting the same 2,000 request bodies over one
# kept-alive connection (-K config). Both talk to the same stand-in, so the ratio shows our
# client's own cost. Peak memory of both via /usr/bin/time -v.
# Usage: bench/soap/run.sh [build folder]   (starts its own stand-in)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
BENCH="$BUILD/bench-bin/zt_bench_soap"
PAIRS=${PAIRS:-1000}
RUNS=${RUNS:-3}
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
[ -x "$BENCH" ] || { echo "build the target zt_bench_soap first ($BENCH)" >&2; exit 1; }

peers_start campussoap
URL=$(grep '^URL=' "$PEERS/campussoap.env" | cut -d= -f2-)
USER_NAME=$(grep '^USER=' "$PEERS/campussoap.env" | cut -d= -f2-)
PASSWORD=$(grep '^PASSWORD=' "$PEERS/campussoap.env" | cut -d= -f2-)

TLS_URL=$(grep '^TLS_URL=' "$PEERS/campussoap.env" | cut -d= -f2-)
CA_FILE=$(grep '^CA_FILE=' "$PEERS/campussoap.env" | cut -d= -f2-)
peak() { grep 'Maximum resident set size' "$1" | awk '{print $NF}'; }

# One comparison: $1 label, $2 base address, then extra arguments for ours and for curl.
compare() {
  local label=$1 base=$2 ca=$3
  local work="$PEERS/bench-$label"
  mkdir -p "$work"
  "$BENCH" prepare "$base" "$USER_NAME" "$PASSWORD" "$work" $ca
  local token
  token=$(cat "$work/token")
  {
    for _ in $(seq 1 "$PAIRS"); do
      for kind in fetch save; do
        cat <<CFG
url = "$base/soap/profileAddress"
header = "Content-Type: text/xml; charset=utf-8"
header = "SOAPAction: \\"$(cat "$work/$kind.action")\\""
header = "Cookie: PHPSESSID=$token"
header = "Expect:"
data-binary = "@$work/$kind.xml"
output = "/dev/null"
${ca:+cacert = "$ca"}
next
CFG
      done
    done
  } | head -n -1 >"$work/curl.cfg"
  local best_ours="" best_curl="" ours_rss="" curl_rss="" line s c start end
  for _ in $(seq 1 "$RUNS"); do
    line=$(/usr/bin/time -v -o "$work/ours.time" "$BENCH" run "$base" "$USER_NAME" "$PASSWORD" "$PAIRS" $ca)
    s=$(echo "$line" | sed -E 's/.*seconds=([0-9.]+).*/\1/')
    if [ -z "$best_ours" ] || awk "BEGIN{exit !($s < $best_ours)}"; then best_ours=$s; ours_rss=$(peak "$work/ours.time"); fi
    start=$(date +%s.%N)
    /usr/bin/time -v -o "$work/curl.time" curl -s -K "$work/curl.cfg"
    end=$(date +%s.%N)
    c=$(awk "BEGIN{print $end - $start}")
    if [ -z "$best_curl" ] || awk "BEGIN{exit !($c < $best_curl)}"; then best_curl=$c; curl_rss=$(peak "$work/curl.time"); fi
  done
  echo "== $label: $((2 * PAIRS)) requests (fetchProfileAddressById + saveProfileAddress), best of $RUNS"
  echo "ours (login and WSDL not timed): ${best_ours} s, peak RSS ${ours_rss} kB"
  echo "curl -K, one process:            ${best_curl} s, peak RSS ${curl_rss} kB"
  awk "BEGIN{printf \"ratio ours / curl (time): %.2f\n\", $best_ours / $best_curl}"
}

compare http "$URL" ""
compare https "$TLS_URL" "$CA_FILE"
