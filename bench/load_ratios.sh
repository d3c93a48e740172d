#!/usr/bin/env bash
# Whole-process load time of `brisklet-bench load FILE` against the reference tool on the same
# file, for the shapes users open most: a 100 MB UTF-8 log mixing ASCII and Japanese, a
# 1M-row 7-column CSV with Japanese names and quoted fields, a 14 MB Shift_JIS text, a
# 24-megapixel JPEG and a 300-page PDF. Per file: the median of RUNS runs of each side,
# alternating ours and the reference, the ratio, and our peak memory (GNU time) as a
# multiple of the file size. Builds nothing; the files are made in a temporary folder and
# read once before timing, so both sides find them in the page cache.
# Usage: bench/load_ratios.sh [BUILD_DIR] [RUNS]
# LOAD_FILES="log.txt table.csv" limits the table to some of the files.
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bench="$build/bench/brisklet-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# yes ends on SIGPIPE when head has enough: not a failure here.
set +o pipefail
line='2026-12-16 06:19:25 INFO  request served in 12 ms: ユーザー 山田太郎 がファイルを開きました path=/srv/data/report.csv'
yes "$line" | head -c 100000000 > "$work/log.txt"
yes '吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で泣いていた事だけは記憶している。' |
  head -n 110000 | iconv -f UTF-8 -t SHIFT_JIS > "$work/sjis.txt"
set -o pipefail
awk -f "$(dirname "$0")/sample_table.awk" > "$work/table.csv"
convert -size 6000x4000 plasma:fractal -seed 7 -quality 90 "$work/photo.jpg"
"$bench" sample-pdf "$work/pages.pdf" 300 > /dev/null
cat "$work"/* > /dev/null
command=()

# The reference command for FILE, in the array `command`.
reference() {
  case "$1" in
    log.txt | table.csv) command=(wc -l "$work/$1") ;;
    sjis.txt) command=(iconv -f SHIFT_JIS -t UTF-8 "$work/$1") ;;
    photo.jpg) command=(djpeg "$work/$1") ;;
    pages.pdf) command=(pdftoppm -scale-to-x 1400 -scale-to-y -1 "$work/$1" "$work/ppm/page") ;;
  esac
}

# timed SIDE FILE: wall microseconds and peak KiB of one whole process, both sides measured
# the same way (GNU time around the process, the clock around GNU time).
timed() {
  local start end command
  if [ "$1" = ours ]; then
    command=("$bench" load "$work/$2")
  else
    reference "$2"
    rm -rf "$work/ppm" && mkdir "$work/ppm"
  fi
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/peak" "${command[@]}" > /dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 "$work/peak")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-10s %9s %9s %-34s %8s %8s %11s\n' file size_MB ours_ms reference ref_ms ratio peak/size
for file in ${LOAD_FILES:-log.txt table.csv sjis.txt photo.jpg pages.pdf}; do
  : > "$work/ours.txt"
  : > "$work/ref.txt"
  for _ in $(seq 1 "$runs"); do
    timed ours "$file" >> "$work/ours.txt"
    timed ref "$file" >> "$work/ref.txt"
  done
  ours=$(cut -d' ' -f1 "$work/ours.txt" | median)
  ref=$(cut -d' ' -f1 "$work/ref.txt" | median)
  peak=$(cut -d' ' -f2 "$work/ours.txt" | median)
  size=$(stat -c %s "$work/$file")
  case "$file" in
    log.txt | table.csv) name='wc -l' ;;
    sjis.txt) name='iconv -f SHIFT_JIS -t UTF-8' ;;
    photo.jpg) name='djpeg' ;;
    pages.pdf) name='pdftoppm -scale-to-x 1400' ;;
  esac
  awk -v f="$file" -v s="$size" -v o="$ours" -v r="$ref" -v n="$name" -v p="$peak" \
    'BEGIN { printf "%-10s %9.1f %9.1f %-34s %8.1f %8.2f %11.2f\n", f, s / 1e6, o / 1e3, n, r / 1e3, o / r, p * 1024 / s }'
done
