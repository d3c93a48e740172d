#!/usr/bin/env bash
# Space in a folder of 10,000 pictures: from the press to the next picture's first frame,
# against opening that same picture (the command line's path) in the same headless runner.
#
#   bench/next_file.sh [BUILD_DIR] [RUNS]
#
# The folder holds IMG_00001.jpg ... IMG_10000.jpg (hard links to one photo, so the folder is
# real but the disk is spared); brisklet-bench next opens IMG_05000.jpg and presses Space, which
# lists the folder afresh and loads IMG_05001.jpg; brisklet-bench job opens IMG_05001.jpg. Both
# report document_first_ms (the document first on screen). Runs alternate; the medians and their
# ratio are printed, for a 12-megapixel and a 2-megapixel photo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$root/build}/bench/brisklet-bench"
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

first_ms() {  # the document_first_ms of the JSON line whose job is $1
  python3 -c '
import json, sys
for line in sys.stdin:
    record = json.loads(line)
    if record.get("job") == sys.argv[1]:
        print(record["document_first_ms"])
' "$1"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_size() {
  local size=$1 folder="$work/$1"
  mkdir -p "$folder"
  convert -size "$size" plasma:fractal -seed 11 -quality 90 "$folder/photo.jpg"
  for i in $(seq -f "%05g" 1 10000); do ln "$folder/photo.jpg" "$folder/IMG_$i.jpg"; done
  rm "$folder/photo.jpg"
  local next_runs=() open_runs=()
  for _ in $(seq "$runs"); do
    next_runs+=("$("$bench" next "$folder/IMG_05000.jpg" | first_ms next)")
    open_runs+=("$("$bench" job "$folder/IMG_05001.jpg" | first_ms load)")
  done
  local next open
  next=$(printf '%s\n' "${next_runs[@]}" | median)
  open=$(printf '%s\n' "${open_runs[@]}" | median)
  awk -v s="$size" -v n="$next" -v o="$open" -v r="$runs" 'BEGIN {
    printf "%-10s 10,000 files: Space to the next picture %.1f ms, opening it %.1f ms (medians of %d): ratio %.2f (target 1.20)\n",
      s, n, o, r, n / o }'
}

run_size 4000x3000
run_size 1920x1080
