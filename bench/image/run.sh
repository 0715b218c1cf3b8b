#!/usr/bin/env bash
# A 6000 x 4000 JPEG shrunk to 200 px and saved at quality 85: the image helper beside
# ImageMagick (convert -filter Lanczos -resize 200x200 -quality 85) on the same file. Prints the
# best wall time of RUNS runs, peak memory, the ratio and the PSNR between the two results.
# Usage: bench/image/run.sh [build folder]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
RUNS=${RUNS:-5}
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
EXE="$BUILD/bench-bin/zt_bench_image"
[ -x "$EXE" ] || { echo "build the target zt_bench_image first ($EXE missing)" >&2; exit 1; }
need_tools convert compare /usr/bin/time
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A photo-like source: fractal plasma with fine noise, saved at quality 92 with the chroma
# sampling of SAMPLING (4:2:0 as cameras write it; ImageMagick keeps the source's sampling,
# Qt's writer always writes 4:2:0).
SAMPLING=${SAMPLING:-4:2:0}
convert -size 6000x4000 -seed 7 plasma:fractal -attenuate 0.3 +noise Gaussian -sampling-factor "$SAMPLING" \
  -quality 92 "$WORK/src.jpg"

measure() { measure_in "$WORK/time.log" "$@"; }
best_ours=999999; best_im=999999; rss_ours=0; rss_im=0
for _ in $(seq 1 "$RUNS"); do
  read -r w r < <(measure "$EXE" thumb "$WORK/src.jpg" "$WORK/ours.jpg" 200 85)
  keep_best best_ours rss_ours "$w" "$r"
  read -r w r < <(measure convert "$WORK/src.jpg" -filter Lanczos -resize 200x200 -quality 85 "$WORK/im.jpg")
  keep_best best_im rss_im "$w" "$r"
done
"$EXE" thumb "$WORK/src.jpg" "$WORK/ours.jpg" 200 85
psnr=$(compare -metric PSNR "$WORK/ours.jpg" "$WORK/im.jpg" null: 2>&1 || true)
printf 'source: 6000x4000 JPEG, %s sampling, %d KB\n' "$SAMPLING" $(( $(stat -c %s "$WORK/src.jpg") / 1024 ))
printf 'zentrive   : %6.0f ms  peak RSS %7d KB  %s, %d bytes\n' "$best_ours" "$rss_ours" \
  "$(identify -format '%wx%h' "$WORK/ours.jpg")" "$(stat -c %s "$WORK/ours.jpg")"
printf 'ImageMagick: %6.0f ms  peak RSS %7d KB  %s, %d bytes\n' "$best_im" "$rss_im" \
  "$(identify -format '%wx%h' "$WORK/im.jpg")" "$(stat -c %s "$WORK/im.jpg")"
awk -v a="$best_ours" -v b="$best_im" 'BEGIN { printf "ratio ours / ImageMagick: %.2f (aim <= 1.0)\n", a / b }'
echo "PSNR between the two results: $psnr dB (aim > 35)"
