#!/bin/bash
# Prints the time of our parse + pretty-print of a 20 MB document beside "jq --indent 2 .".
# Usage: bench/json/run.sh [build folder] [MB]
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/../lib.sh"
BUILD=${1:-$(dirname "$0")/../../build}
MB=${2:-20}
EXE="$BUILD/bench-bin/zt_bench_json"
[ -x "$EXE" ] || { echo "build the target zt_bench_json first ($EXE missing)" >&2; exit 1; }
need_tools jq
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$EXE" --generate "$WORK/doc.json" "$MB"
OURS=$(best_ms 3 "$EXE" "$WORK/doc.json" "$WORK/ours.json")
JQ=$(best_ms 3 sh -c "jq --indent 2 . '$WORK/doc.json' > '$WORK/jq.json'")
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
