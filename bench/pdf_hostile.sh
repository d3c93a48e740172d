#!/usr/bin/env bash
# Hostile PDFs (bench/pdf_hostile.py writes them into a throw-away folder): per input, one line
# of what the viewer does with it:
#   gap        longest gap between two frames while the document loads (brisklet-bench job)
#   progress   when the progress notice first showed, ms (-1: the load ended before it was due)
#   viewer     the viewer's own peak resident memory over the load (load)
#   engine     the engine process's peak resident memory over its first three pages (pages)
#   tree       GNU time's peak for that whole `pages` run (the larger of viewer and engine)
#   shows      what the first three pages show: "rendered", or the first placeholder's reason
# then, for the 200,000-page documents, the load time against a one-page PDF: the median of
# RUNS alternating runs of each, as a ratio. Targets: gap under 100 ms, viewer under 1 GiB,
# engine under its 2 GiB limit, the ratio within 1.5.
#
#   bench/pdf_hostile.sh [BUILD_DIR] [RUNS]     (default build 5; run from the repository root)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bench="$build/bench/brisklet-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$(dirname "$0")/pdf_hostile.py" "$work"

# field NAME: the value of a JSON field on standard input (a number, or a string with its quotes).
field() { grep -o "\"$1\":\(\"[^\"]*\"\|[^,}]*\)" | head -1 | cut -d: -f2-; }
mib() { awk -v k="$1" 'BEGIN { printf "%.0f MiB", k / 1024 }'; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

printf '%-26s %9s %9s %9s %9s %9s  %s\n' input gap progress viewer engine tree shows
for name in fills-10m fills-5m forms-10x6 forms-10x9 pages-200000-objstm pages-200000-shared paths-1m tall-page one-page; do
  pdf="$work/$name.pdf"
  job=$("$bench" job "$pdf" | grep '"job":"load"')
  load=$("$bench" load "$pdf" | sed 's/"page_sizes":.*"file_size"/"file_size"/')
  pages=$(/usr/bin/time -v -o "$work/time.txt" "$bench" pages "$pdf" 3 | tail -1)
  tree=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  reason=$(echo "$pages" | field first_placeholder)
  [ "$reason" = '""' ] && reason=rendered
  printf '%-26s %6.0f ms %6.0f ms %9s %9s %9s  %s\n' "$name" "$(echo "$job" | field longest_gap_ms)" \
    "$(echo "$job" | field progress_first_ms)" \
    "$(mib "$(echo "$load" | field peak_memory_kib)")" "$(mib "$(echo "$pages" | field engine_peak_memory_kib)")" "$(mib "$tree")" "$reason"
done

load_ms() { "$bench" load "$1" | field load_ms; }
for many in pages-200000-objstm pages-200000-shared; do
  : > "$work/one.times"
  : > "$work/many.times"
  for _ in $(seq "$runs"); do
    load_ms "$work/one-page.pdf" >> "$work/one.times"
    load_ms "$work/$many.pdf" >> "$work/many.times"
  done
  one=$(median < "$work/one.times")
  them=$(median < "$work/many.times")
  printf '%s: load %.0f ms against %.0f ms for one page, ratio %.2f\n' "$many" "$them" "$one" \
    "$(awk -v a="$them" -v b="$one" 'BEGIN { print a / b }')"
done
