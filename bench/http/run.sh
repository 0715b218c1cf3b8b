#!/usr/bin/env bash
# A 100 MB loopback GET (with a Content-Length) into SaveToFile, beside `curl -s -o`.
# Prints the best wall time of RUNS runs and the peak memory of each, and the ratios.
# Usage: bench/http/run.sh [build folder] [MB]   (starts its own HTTP stand-in)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
MB=${2:-100}
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
RUNS=${RUNS:-5}
EXE="$BUILD/bench-bin/zt_bench_http"
[ -x "$EXE" ] || { echo "build the target zt_bench_http first ($EXE missing)" >&2; exit 1; }
need_tools curl /usr/bin/time

peers_start httpstandin
BASE=$(grep '^BASE=' "$PEERS/httpstandin.env" | cut -d= -f2)
BYTES=$((MB * 1000 * 1000))
URL="$BASE/big?size=$BYTES"

measure() { measure_in "$PEERS/time.log" "$@"; }
best_ours=999999999; best_curl=999999999; best_inproc=999999999; rss_ours=0; rss_curl=0
for _ in $(seq 1 "$RUNS"); do
  # Interleaved, so that load from elsewhere on the machine hits both alike.
  read -r w r < <(ZT_BENCH_PHASES=1 measure "$EXE" "$URL" "$PEERS/ours.bin")
  keep_best best_ours rss_ours "$w" "$r"
  # The client's own share (Get + SaveToFile, without loading the program's libraries).
  inproc=$(sed -nE 's/^get ([0-9]+) ms, save ([0-9]+) ms$/\1 \2/p' "$PEERS/time.log" | awk '{print $1 + $2}')
  [ -n "$inproc" ] && (( inproc < best_inproc )) && best_inproc=$inproc
  read -r w r < <(measure curl -s -o "$PEERS/curl.bin" "$URL")
  keep_best best_curl rss_curl "$w" "$r"
done
cmp -s "$PEERS/ours.bin" "$PEERS/curl.bin" && same="same bytes" || same="DIFFERENT bytes"
printf 'body: %d bytes (%s)\n' "$BYTES" "$same"
printf 'zentrive Get + SaveToFile: %8.0f ms   peak RSS %7d KB\n' "$best_ours" "$rss_ours"
printf 'curl -s -o              : %8.0f ms   peak RSS %7d KB\n' "$best_curl" "$rss_curl"
printf '  of which Get + SaveToFile in the process: %d ms (the rest is start-up of the program and its libraries)\n' "$best_inproc"
awk -v a="$best_ours" -v b="$best_curl" -v c="$best_inproc" -v ro="$rss_ours" -v n="$BYTES" 'BEGIN {
  printf "ratio time ours / curl: %.2f (aim <= 1.1)\n", a / b
  printf "ratio Get + SaveToFile / curl: %.2f\n", c / b
  printf "peak memory / body size: %.2f (aim <= 1.3)\n", ro * 1024 / n }'
