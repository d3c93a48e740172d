#!/usr/bin/env bash
# A CSV table of any size shows its first rows before the whole file is parsed. On a
# generated 10M-row, 7-column table of about 600 MB (quoted fields with commas and doubled
# quotes, Japanese names; kept in /tmp between runs) and a small table cut from its start,
# with `brisklet-bench job` (the headless window, frame by frame):
#   first document on screen (document_first_ms), large against small;
#   fully parsed (ms) against `wc -l` of the same file;
#   peak memory of the job's process as a multiple of the file size;
#   the longest gap between two frames while it loads.
# Medians of RUNS alternating runs (the gap: the worst run). Builds nothing.
# Usage: bench/csv_growth.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
bench="$build/bench/brisklet-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
cache=/tmp/brisklet-csv-growth
mkdir -p "$cache"
large="$cache/table_10m.csv"
small="$cache/table_small.csv"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -s "$large" ]; then
  echo "generating $large (once)..." >&2
  awk -v rows=10000000 -f "$(dirname "$0")/csv_table.awk" > "$large.partial"
  mv "$large.partial" "$large"
fi
head -n 20 "$large" > "$small"
cat "$large" "$small" > /dev/null  # both sides find the files in the page cache

field() { grep -o "\"$1\":[0-9.-]*" <<<"$2" | head -1 | cut -d: -f2; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall_ms() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f\n", ns / 1e6 }'
}

: > "$work/large"; : > "$work/small"; : > "$work/wc"; : > "$work/peak"; : > "$work/gap"
for _ in $(seq 1 "$runs"); do
  job=$(/usr/bin/time -f '%M' -o "$work/time" "$bench" job "$large")
  echo "$(field ms "$job") $(field document_first_ms "$job")" >> "$work/large"
  field longest_gap_ms "$job" >> "$work/gap"
  tail -1 "$work/time" >> "$work/peak"
  wall_ms wc -l "$large" >> "$work/wc"
  job=$("$bench" job "$small")
  field document_first_ms "$job" >> "$work/small"
done

size=$(stat -c %s "$large")
parsed=$(cut -d' ' -f1 "$work/large" | median)
first_large=$(cut -d' ' -f2 "$work/large" | median)
first_small=$(median < "$work/small")
wc_ms=$(median < "$work/wc")
peak=$(median < "$work/peak")
gap=$(sort -g "$work/gap" | tail -1)
awk -v size="$size" -v parsed="$parsed" -v wc="$wc_ms" -v fl="$first_large" -v fs="$first_small" -v peak="$peak" \
    -v gap="$gap" -v runs="$runs" 'BEGIN {
  printf "file: %.1f MB, 10M rows; medians of %d alternating runs\n", size / 1e6, runs
  printf "first document on screen: %8.1f ms against %.1f ms for a small table = %.2fx   (target 1.3x)\n", fl, fs, fl / fs
  printf "fully parsed:             %8.1f ms against %.1f ms for wc -l     = %.2fx   (target 4x)\n", parsed, wc, parsed / wc
  printf "peak memory:              %8.1f MB                              = %.2fx the file   (target 1.5x)\n", peak / 1024, peak * 1024 / size
  printf "longest frame gap:        %8.1f ms (worst run)                               (target 100 ms)\n", gap
}'
