#!/usr/bin/env bash
# Loading and frame cost of two builds on the same files, for changes that must not move
# the figures (refactors): `brisklet-bench load` and `frames` of each build, alternating
# OLD and NEW run by run, medians of RUNS, reported as NEW / OLD ratios (load wall time,
# load CPU time, peak memory, CPU per frame).
# Usage: bench/compare_builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [RUNS]
# The files are made in a temporary folder: a 100 MB UTF-8 log mixing ASCII and Japanese,
# a 300,000-row CSV, a Shift_JIS text, a 24-megapixel JPEG, a Markdown file and a
# 50-page PDF.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old="$1/bench/brisklet-bench"
new="$2/bench/brisklet-bench"
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# yes ends on SIGPIPE when head has enough: not a failure here.
set +o pipefail
line='2026-12-16 06:19:25 INFO  request served in 12 ms: ユーザー 山田太郎 がファイルを開きました path=/srv/data/report.csv'
yes "$line" | head -c 100000000 > "$work/log.txt"
"$new" csv-generate "$work/table.csv" 300000 > /dev/null
yes '吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。' | head -n 200000 |
  iconv -f UTF-8 -t SHIFT_JIS > "$work/sjis.txt"
convert -size 6000x4000 plasma:fractal -seed 7 -quality 90 "$work/photo.jpg"
for i in $(seq 1 2000); do
  printf '## Section %d\n\nSome *emphasis*, `code` and a [link](https://example.org/%d).\n\n| a | b |\n|---|--:|\n| 1 | 2 |\n\n' "$i" "$i"
done > "$work/notes.md"
"$new" sample-pdf "$work/pages.pdf" 50 > /dev/null
cat "$work"/* > /dev/null
set -o pipefail

field() { grep -o "\"$1\":[0-9.]*" <<<"$2" | head -1 | cut -d: -f2; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-12s %10s %10s %10s %10s   %s\n' file load_wall load_cpu peak frame_cpu 'old medians: load ms, frame CPU ms'
for file in log.txt table.csv sjis.txt photo.jpg notes.md pages.pdf; do
  : > "$work/old.tsv"
  : > "$work/new.tsv"
  for _ in $(seq 1 "$runs"); do
    for side in old new; do
      bench=$old
      [ $side = new ] && bench=$new
      load=$("$bench" load "$work/$file")
      frames=$("$bench" frames "$work/$file" 20)
      printf '%s\t%s\t%s\t%s\n' "$(field load_ms "$load")" "$(field load_cpu_ms "$load")" \
        "$(field peak_memory_kib "$load")" "$(field cpu_ms_per_frame "$frames")" >> "$work/$side.tsv"
    done
  done
  ratios=()
  olds=()
  for column in 1 2 3 4; do
    o=$(cut -f$column "$work/old.tsv" | median)
    n=$(cut -f$column "$work/new.tsv" | median)
    olds+=("$o")
    ratios+=("$(awk -v o="$o" -v n="$n" 'BEGIN { printf (o > 0 ? "%.3f" : "-"), (o > 0 ? n / o : 0) }')")
  done
  printf '%-12s %10s %10s %10s %10s   %s, %s\n' "$file" "${ratios[@]}" "${olds[0]}" "${olds[3]}"
done
