#!/usr/bin/env bash
# Image loading against libjpeg-turbo's djpeg and libpng's pngtopnm on the same files:
# wall time (best of RUNS) and peak resident memory. Usage: bench/image_load.sh [BUILD_DIR] [RUNS]
# Makes a 24-megapixel JPEG and PNG and a 20000 x 8000 JPEG in a temporary folder. (20000 x 12000
# as RGB is 687 MiB, over the decoder's 512 MiB limit: the viewer refuses it by design.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$root/build}/bench/brisklet-bench"
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 6000x4000 plasma:fractal -seed 7 -quality 90 "$work/24mp.jpg"
convert "$work/24mp.jpg" "$work/24mp.png"
# ImageMagick's policy stops at 16K pixels a side: tile the 24-megapixel picture out to
# 20000 x 8000 as PPM and let libjpeg-turbo's cjpeg write it.
convert "$work/24mp.jpg" -depth 8 ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
magic, width, height, depth, pixels = data.split(maxsplit=4)
width, height = int(width), int(height)
out = sys.stdout.buffer
out.write(b"P6\n20000 8000\n255\n")
for y in range(8000):
    row = pixels[(y % height) * width * 3:(y % height + 1) * width * 3]
    out.write((row * 4)[:60000])
' | cjpeg -quality 90 >"$work/large.jpg"

# best wall seconds and the peak KiB of that run
measure() {
  local best="" best_kib=""
  for _ in $(seq "$runs"); do
    local secs kib
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    read -r secs kib <"$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; best_kib=$kib; fi
  done
  echo "$best $best_kib"
}

report() {
  local name=$1 ours=$2 reference=$3
  awk -v n="$name" -v o="$ours" -v r="$reference" 'BEGIN{
    split(o, a, " "); split(r, b, " ");
    printf "%-12s brisklet %.2f s %.0f MiB   reference %.2f s %.0f MiB   time ratio %.2f   memory ratio %.2f\n",
      n, a[1], a[2]/1024, b[1], b[2]/1024, a[1]/b[1], a[2]/b[2] }'
}

report "24MP JPEG" "$(measure "$bench" load "$work/24mp.jpg")" "$(measure djpeg -outfile /dev/null "$work/24mp.jpg")"
report "24MP PNG" "$(measure "$bench" load "$work/24mp.png")" "$(measure pngtopnm "$work/24mp.png")"
report "20000x8000" "$(measure "$bench" load "$work/large.jpg")" "$(measure djpeg -outfile /dev/null "$work/large.jpg")"
