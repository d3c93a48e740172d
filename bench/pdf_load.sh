#!/usr/bin/env bash
# PDF load benchmark: brisklet-bench load of a text-heavy A4 document against
# `pdftoppm -scale-to-x 1400 -scale-to-y -1` (poppler-utils) rendering the same pages into a
# throw-away folder, and the peak memory of the load for 50 and 300 pages.
#
#   bench/pdf_load.sh [BUILD_DIR]      (default build; run from the repository root)
set -euo pipefail
build=${1:-build}
bench="$build/bench/brisklet-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

for pages in 50 300; do
  doc="$work/sample$pages.pdf"
  "$bench" sample-pdf "$doc" "$pages"
  mkdir -p "$work/ppm$pages"
  start=$(now)
  pdftoppm -scale-to-x 1400 -scale-to-y -1 "$doc" "$work/ppm$pages/page"
  poppler=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  rm -rf "$work/ppm$pages"
  start=$(now)
  facts=$("$bench" load "$doc")
  ours=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  peak=$(echo "$facts" | grep -o '"peak_memory_kib":[0-9]*' | cut -d: -f2)
  printf '%s pages: brisklet %.2f s, pdftoppm %.2f s, ratio %.2f; peak memory %d MiB\n' \
    "$pages" "$ours" "$poppler" "$(awk -v a="$ours" -v b="$poppler" 'BEGIN { print a / b }')" "$((peak / 1024))"
done
