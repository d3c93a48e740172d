#!/usr/bin/env bash
# Big pictures shown before they are whole, against libjpeg-turbo's own tools on the same
# files: a 100-megapixel JPEG (12000 x 8400, sequential and progressive) opened in the headless
# runner frame by frame as the window runs it (`brisklet-bench job FILE`).
#   first picture: document_first_ms (the preview on screen) against `djpeg -scale 1/8`
#   full picture:  ms (the job's end: every row of the full decode on the GPU) against `djpeg`
#   frame gaps:    the longest gap between two frame starts in any run (work and layout, no GL)
# and a 100-megapixel PNG's first rows (rows_first_ms) and whole picture against `pngtopnm`.
# The references are whole processes writing to /dev/null; runs alternate ours and theirs;
# medians of RUNS runs; ratios ours / theirs. Targets: first picture within 1.5 x, full picture
# within 1.25 x, no gap over 100 ms.
# The pictures are made once (ImageMagick's plasma, tiled out by Python, encoded by cjpeg and
# pnmtopng) and kept in /tmp/brisklet-image-growth.
# Usage: bench/image_growth.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
bench="$build/bench/brisklet-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
cache=/tmp/brisklet-image-growth
mkdir -p "$cache"

# ImageMagick's policy stops at 16K pixels a side and 128 megapixels: a 6000 x 4000 plasma is
# tiled out to 12000 x 8400 as PPM (every other band of tiles mirrored, its red and blue
# swapped with it, so that the halves differ), which cjpeg and pnmtopng encode.
if [ ! -s "$cache/photo.jpg" ] || [ ! -s "$cache/progressive.jpg" ] || [ ! -s "$cache/scan.png" ]; then
  echo "making the 100-megapixel pictures in $cache (about a minute, once)" >&2
  convert -size 6000x4000 plasma:fractal -seed 7 -depth 8 "ppm:$cache/tile.ppm"
  python3 - "$cache/tile.ppm" >"$cache/big.ppm" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
magic, width, height, depth, pixels = data.split(maxsplit=4)
width, height = int(width), int(height)
W, H = 12000, 8400
out = sys.stdout.buffer
out.write(b"P6\n%d %d\n255\n" % (W, H))
for y in range(H):
    row = pixels[(y % height) * width * 3:(y % height + 1) * width * 3]
    if (y // height) % 2:
        row = row[::-1]
    out.write((row * 2)[:W * 3])
EOF
  cjpeg -quality 90 "$cache/big.ppm" >"$cache/photo.jpg"
  cjpeg -quality 90 -progressive "$cache/big.ppm" >"$cache/progressive.jpg"
  pnmtopng "$cache/big.ppm" >"$cache/scan.png"
  rm -f "$cache/tile.ppm" "$cache/big.ppm"
fi
cat "$cache"/*.jpg "$cache"/*.png >/dev/null  # both sides find them in the page cache

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall milliseconds of one whole process.
wall_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))" | awk '{ printf "%.1f\n", $1 / 1000 }'
}

# A field of the job's JSON line.
field() { sed -n "s/.*\"$1\":\([-0-9.]*\).*/\1/p"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -1; }

# measure FILE FIRST_REFERENCE... -- WHOLE_REFERENCE...: one line of the table per file.
measure() {
  local file=$1 name=$2
  shift 2
  local first=() whole=()
  while [ "$1" != "--" ]; do first+=("$1"); shift; done
  shift
  whole=("$@")
  : >"$work/ours"
  : >"$work/first"
  : >"$work/whole"
  for _ in $(seq 1 "$runs"); do
    "$bench" job "$cache/$file" >>"$work/ours"
    if [ ${#first[@]} -gt 0 ]; then wall_ms "${first[@]}" "$cache/$file" >>"$work/first"; fi
    wall_ms "${whole[@]}" "$cache/$file" >>"$work/whole"
  done
  local shown rows ms gap ref_first ref_whole
  shown=$(field document_first_ms <"$work/ours" | median)
  rows=$(field rows_first_ms <"$work/ours" | median)
  ms=$(field ms <"$work/ours" | median)
  gap=$(field longest_gap_ms <"$work/ours" | largest)
  ref_whole=$(median <"$work/whole")
  if [ ${#first[@]} -gt 0 ]; then
    ref_first=$(median <"$work/first")
    awk -v n="$name" -v s="$shown" -v rf="$ref_first" -v m="$ms" -v rw="$ref_whole" -v g="$gap" 'BEGIN {
      printf "%-16s first %7.1f ms / djpeg -scale 1/8 %7.1f ms = %5.2f (target 1.50)   full %7.1f ms / djpeg %7.1f ms = %5.2f (target 1.25)   longest gap %5.1f ms\n",
        n, s, rf, s / rf, m, rw, m / rw, g }'
  else
    awk -v n="$name" -v r="$rows" -v m="$ms" -v rw="$ref_whole" -v g="$gap" 'BEGIN {
      printf "%-16s first rows %7.1f ms   whole %7.1f ms / pngtopnm %7.1f ms = %5.2f   first rows / pngtopnm %5.2f   longest gap %5.1f ms\n",
        n, r, m, rw, m / rw, r / rw, g }'
  fi
}

echo "medians of $runs alternating runs; 12000 x 8400 pictures"
measure photo.jpg "JPEG sequential" djpeg -scale 1/8 -outfile /dev/null -- djpeg -outfile /dev/null
measure progressive.jpg "JPEG progressive" djpeg -scale 1/8 -outfile /dev/null -- djpeg -outfile /dev/null
measure scan.png "PNG" -- pngtopnm
