#!/bin/bash
# Prints the time of our parse + pretty-print of a 20 MB document beside "jq --indent 2 .".
# Usage: bench/json/run.sh [build folder] [MB]
set -euo pipefail
BUILD=${1:-$(dirname "$0")/../../build}
MB=${2:-20}
EXE="$BUILD/bench-bin/zt_bench_json"
[ -x "$EXE" ] || { echo "build the target zt_bench_json first ($EXE missing)" >&2; exit 1; }
command -v jq >/dev/null || { echo "jq is missing (scripts/setup installs it)" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$EXE" --generate "$WORK/doc.json" "$MB"
best() { # best of three runs, in milliseconds
  local best=999999999 start end
  for _ in 1 2 3; do
    start=$(date +%s%N); "$@" >/dev/null 2>&1; end=$(date +%s%N)
    (( (end - start) / 1000000 < best )) && best=$(( (end - start) / 1000000 ))
  done
  echo "$best"
}
# Peak resident memory in MiB of one run under /usr/bin/time -v.
peak_mib() {
  local log
  log=$(mktemp)
  /usr/bin/time -v "$@" 2>"$log" >/dev/null || true
  awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$log"
  rm -f "$log"
}
OURS=$(best "$EXE" "$WORK/doc.json" "$WORK/ours.json")
JQ=$(best sh -c "jq --indent 2 . '$WORK/doc.json' > '$WORK/jq.json'")
"$EXE" "$WORK/doc.json" "$WORK/ours.json"
printf 'document: %s MB\n' "$(du -m "$WORK/doc.json" | cut -f1)"
printf 'zentrive parse + Format("  "): %6d ms\n' "$OURS"
printf 'jq --indent 2 .              : %6d ms\n' "$JQ"
awk -v a="$OURS" -v b="$JQ" 'BEGIN { printf "ratio ours / jq: %.2f\n", a / b }'
printf 'peak memory: zentrive %s MiB, jq %s MiB\n' "$(peak_mib "$EXE" "$WORK/doc.json" "$WORK/ours_peak.json")" \
  "$(peak_mib sh -c "exec jq --indent 2 . '$WORK/doc.json' > '$WORK/jq_peak.json'")"
# Same content: both outputs parse to the same compact text.
if [ "$(jq -c . "$WORK/ours.json" | md5sum)" = "$(jq -c . "$WORK/doc.json" | md5sum)" ]; then
  echo "content check: same document"
else
  echo "content check: DIFFERENT" >&2; exit 1
fi
