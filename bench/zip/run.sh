#!/usr/bin/env bash
# Extracting 5,000 entries (about 200 MB) by mask beside `unzip -q`, and ZipDir beside `zip -q`
# (both at the default Deflate level 6). Prints the best wall time of RUNS runs, the peak memory
# and the ratios. Usage: bench/zip/run.sh [build folder] [files] [bytes per file]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
FILES=${2:-5000}
BYTES=${3:-40000}
RUNS=${RUNS:-3}
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
EXE="$BUILD/bench-bin/zt_bench_zip"
[ -x "$EXE" ] || { echo "build the target zt_bench_zip first ($EXE missing)" >&2; exit 1; }
need_tools zip unzip /usr/bin/time
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

"$EXE" generate "$WORK/src" "$FILES" "$BYTES"
(cd "$WORK/src" && zip -q "$WORK/ref.zip" ./*.txt readme.dat)

measure() { measure_in "$WORK/time.log" "$@"; }
declare -A best rss
for k in ours_x unzip ours_z zip; do best[$k]=999999999; rss[$k]=0; done
keep() { keep_best "best[$1]" "rss[$1]" "$2" "$3"; } # keep <key> <wall> <rss>
for _ in $(seq 1 "$RUNS"); do
  rm -rf "$WORK/x1" "$WORK/x2" "$WORK/z1.zip" "$WORK/z2.zip"
  read -r w r < <(measure "$EXE" extract "$WORK/ref.zip" '*.txt' "$WORK/x1"); keep ours_x "$w" "$r"
  read -r w r < <(measure unzip -q "$WORK/ref.zip" '*.txt' -d "$WORK/x2"); keep unzip "$w" "$r"
  read -r w r < <(measure "$EXE" zipdir "$WORK/src" '*.txt' "$WORK/z1.zip"); keep ours_z "$w" "$r"
  read -r w r < <(measure sh -c "cd '$WORK/src' && zip -q '$WORK/z2.zip' ./*.txt"); keep zip "$w" "$r"
done
diff -rq "$WORK/x1" "$WORK/x2" >/dev/null && same="same files" || same="DIFFERENT files"
printf 'data: %d files of %d bytes (%d MB), archive %d MB\n' "$FILES" "$BYTES" $((FILES * BYTES / 1000000)) \
  $(( $(stat -c %s "$WORK/ref.zip") / 1000000 ))
printf 'extract *.txt  zentrive: %7.0f ms  peak RSS %7d KB\n' "${best[ours_x]}" "${rss[ours_x]}"
printf 'extract *.txt  unzip -q: %7.0f ms  peak RSS %7d KB   (%s)\n' "${best[unzip]}" "${rss[unzip]}" "$same"
printf 'ZipDir *.txt   zentrive: %7.0f ms  peak RSS %7d KB  archive %d bytes\n' "${best[ours_z]}" "${rss[ours_z]}" "$(stat -c %s "$WORK/z1.zip")"
printf 'zip -q *.txt           : %7.0f ms  peak RSS %7d KB  archive %d bytes\n' "${best[zip]}" "${rss[zip]}" "$(stat -c %s "$WORK/z2.zip")"
awk -v a="${best[ours_x]}" -v b="${best[unzip]}" -v c="${best[ours_z]}" -v d="${best[zip]}" 'BEGIN {
  printf "ratio extract ours / unzip: %.2f (aim <= 1.2)\n", a / b
  printf "ratio pack ours / zip:      %.2f (aim <= 1.2)\n", c / d }'
