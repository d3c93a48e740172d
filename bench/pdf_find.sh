#!/usr/bin/env bash
# PDF search benchmark: counting every match of WORD in a long PDF through the find bar in the
# headless runner (`brisklet-bench job PDF find=WORD`, whole process: open, search, close)
# against `pdftotext PDF -` piped to `grep -oi WORD` (poppler-utils) on the same file,
# alternating runs, medians, as a ratio; and the longest frame gap while the search ran
# against the longest gap of the load alone.
#
#   bench/pdf_find.sh PDF [WORD] [BUILD_DIR] [RUNS]   (default: data, build, 5; run from the repository root)
#   A 2,415-page manual: r-doc-pdf's usr/share/R/doc/manual/fullrefman.pdf (apt-get download + dpkg-deb -x).
set -euo pipefail
pdf=${1:?usage: $0 PDF [WORD] [BUILD_DIR] [RUNS]}
word=${2:-data}
build=${3:-build}
runs=${4:-5}
bench="$build/bench/brisklet-bench"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { grep "\"job\":\"$1\"" | grep -o "\"$2\":[-0-9.]*" | cut -d: -f2; }

ours=() ; theirs=() ; gaps=() ; load_gaps=() ; firsts=()
for _ in $(seq 1 "$runs"); do
  start=$(now)
  out=$("$bench" job "$pdf" "find=$word")
  ours+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')")
  gaps+=("$(echo "$out" | field find longest_gap_ms)")
  firsts+=("$(echo "$out" | field find first_match_ms)")
  load_gaps+=("$(echo "$out" | field load longest_gap_ms)")
  matches=$(echo "$out" | field find matches)
  start=$(now)
  reference=$(pdftotext "$pdf" - | grep -oi -- "$word" | wc -l)
  theirs+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')")
done
o=$(printf '%s\n' "${ours[@]}" | median)
t=$(printf '%s\n' "${theirs[@]}" | median)
g=$(printf '%s\n' "${gaps[@]}" | median)
l=$(printf '%s\n' "${load_gaps[@]}" | median)
f=$(printf '%s\n' "${firsts[@]}" | median)
printf 'matches: brisklet %s, pdftotext|grep %s\n' "$matches" "$reference"
printf 'search: brisklet %.2f s, pdftotext|grep %.2f s, ratio %.2f\n' "$o" "$t" "$(awk -v a="$o" -v b="$t" 'BEGIN { print a / b }')"
printf 'first match current after %.0f ms; longest frame gap %.1f ms while searching, %.1f ms in the load alone, ratio %.2f\n' \
  "$f" "$g" "$l" "$(awk -v a="$g" -v b="$l" 'BEGIN { print a / b }')"
