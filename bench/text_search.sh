#!/usr/bin/env bash
# The find bar's matcher against grep: `brisklet-bench search FILE WORD` (the file read and
# decoded as the text view holds it, then every match found in bounded steps) against
# `grep -c -i -F WORD FILE`, whole processes, alternating runs, medians, the ratio. The files:
# a 1 GB UTF-8 log mixing ASCII and Japanese (load_ratios.sh's 100 MB log made ten times as
# long) and load_ratios.sh's 1M-row CSV, searched as text and cell by cell as the table does.
# Rows marked /stream read the file a piece at a time, as grep does, and never hold it whole.
# The counts are checked against `grep -o -i -F WORD | wc -l` (grep -c counts lines).
# Also shown: our search alone (read and decode left out) as a ratio to the whole grep.
# The files are made once and kept in /tmp (BENCH_SEARCH_DIR) for the next run.
# Usage: bench/text_search.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bench="$build/bench/brisklet-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
data=${BENCH_SEARCH_DIR:-/tmp/brisklet-bench-search}
mkdir -p "$data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8  # grep -i folds case by the locale's rules

log="$data/log-1g.txt"
if [ "$(stat -c %s "$log" 2>/dev/null || echo 0)" != 1000000000 ]; then
  # yes ends on SIGPIPE when head has enough: not a failure here.
  set +o pipefail
  line='2026-12-16 06:19:25 INFO  request served in 12 ms: ユーザー 山田太郎 がファイルを開きました path=/srv/data/report.csv'
  yes "$line" | head -c 1000000000 > "$log.part"
  set -o pipefail
  mv "$log.part" "$log"
fi
table="$data/table-1m.csv"
if [ ! -s "$table" ]; then
  awk -v rows=1000000 -f "$(dirname "$0")/csv_table.awk" > "$table.part"
  mv "$table.part" "$table"
fi
cat "$log" "$table" > /dev/null  # both sides find the files in the page cache

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# wall_us COMMAND...: wall microseconds of one whole process, its output kept in $work/out.
wall_us() {
  local start end
  start=$(date +%s%N)
  "$@" > "$work/out" || true  # grep -c exits 1 when nothing matches
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}

json_field() { sed -n "s/.*\"$1\":\\([0-9.]*\\).*/\\1/p" "$work/out"; }

printf '%-14s %-10s %7s %10s %5s %9s %9s %7s %10s %7s\n' \
  file word size_MB count same grep_ms ours_ms ratio search_ms ratio
# One row: FILE WORD LABEL [cells|stream]
row() {
  local file=$1 word=$2 label=$3 mode=${4:-}
  local expected count
  expected=$({ grep -o -i -F -- "$word" "$file" || true; } | wc -l)
  : > "$work/grep.txt"
  : > "$work/ours.txt"
  : > "$work/search.txt"
  for _ in $(seq 1 "$runs"); do
    wall_us grep -c -i -F -- "$word" "$file" >> "$work/grep.txt"
    wall_us "$bench" search "$file" "$word" $mode >> "$work/ours.txt"
    json_field search_ms >> "$work/search.txt"
    count=$(json_field count)
  done
  awk -v f="$label" -v w="$word" -v s="$(stat -c %s "$file")" -v c="$count" -v e="$expected" \
    -v g="$(median < "$work/grep.txt")" -v o="$(median < "$work/ours.txt")" -v q="$(median < "$work/search.txt")" \
    'BEGIN { printf "%-14s %-10s %7.0f %10d %5s %9.1f %9.1f %7.2f %10.1f %7.2f\n",
             f, w, s / 1e6, c, (c == e ? "yes" : "NO:" e), g / 1e3, o / 1e3, o / g, q, q * 1e3 / g }'
}

for word in request ユーザー xyzzy; do
  row "$log" "$word" log.txt
  row "$log" "$word" log.txt/stream stream
done
row "$table" 要確認 table.csv
row "$table" 要確認 table.csv/cell cells
row "$table" 要確認 table.csv/stream stream
