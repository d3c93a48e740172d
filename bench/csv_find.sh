#!/usr/bin/env bash
# The CSV table's find bar against grep: the find of `brisklet-bench csv-find TABLE WORD`
# (every cell of the loaded table, header included, searched by the kind's own find) against
# the whole `grep -c -i -F WORD TABLE`, on a 1M-row table from csv_table.awk; alternating runs,
# medians, the ratio, and both counts. Also the median time to copy 100,000 selected rows as
# Ctrl+C does. grep's output goes through a pipe: writing to /dev/null, grep stops at its first
# match. The table is made once and kept in /tmp (BENCH_CSV_FIND_DIR).
# Usage: bench/csv_find.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bench="$build/bench/brisklet-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
data=${BENCH_CSV_FIND_DIR:-/tmp/brisklet-bench-csv-find}
mkdir -p "$data"
export LC_ALL=C.UTF-8
table="$data/table-1m.csv"
[ -s "$table" ] || { awk -v rows=1000000 -f "$(dirname "$0")/csv_table.awk" > "$table.part" && mv "$table.part" "$table"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms_now() { date +%s%N; }

for word in 2024-05 再送 absent-word; do
  greps=() finds=() copies=()
  for _ in $(seq "$runs"); do
    start=$(ms_now); count=$(grep -c -i -F "$word" "$table" | cat || true); end=$(ms_now)
    greps+=("$(( (end - start) / 1000000 ))")
    line=$("$bench" csv-find "$table" "$word")
    finds+=("$(echo "$line" | sed 's/.*"find_ms":\([0-9.]*\).*/\1/')")
    copies+=("$(echo "$line" | sed 's/.*"copy_ms":\([0-9.]*\).*/\1/')")
    ours=$(echo "$line" | sed 's/.*"count":\([0-9]*\).*/\1/')
  done
  g=$(printf '%s\n' "${greps[@]}" | median)
  f=$(printf '%s\n' "${finds[@]}" | median)
  c=$(printf '%s\n' "${copies[@]}" | median)
  ratio=$(awk -v f="$f" -v g="$g" 'BEGIN { printf "%.2f", (g > 0) ? f / g : 0 }')
  echo "word=$word grep_ms=$g find_ms=$f ratio=$ratio grep_lines=$count matches=$ours copy_100k_rows_ms=$c"
done
