#!/usr/bin/env bash
# Markdown shapes that drive md4c's inline parser towards quadratic work (link openers and bracket
# pairs over many lines of one paragraph, nested brackets, open brackets, web addresses, emphasis
# runs), and three real-looking documents to compare with, SIZE_MB each, made in a temporary
# folder. Per shape, the wall time and peak resident memory (GNU time) of `brisklet-bench load` and
# of `frames FILE 3` (the first frame parses and lays the document out; its CPU time too, steadier
# on a busy machine), and whether it passed the bar: first frame within 2 s, peak within 300 MB +
# 10 x the file size. A run past TIMEOUT seconds is killed and shows as "killed".
# Usage: bench/markdown_hostile.sh [BUILD_DIR] [SIZE_MB] [TIMEOUT]
# SHAPES="brackets link-openers" limits the table to some of the shapes.
set -euo pipefail
build=${1:-build}
size_mb=${2:-10}
timeout_s=${3:-60}
bench="$build/bench/brisklet-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bytes=$((size_mb * 1000 * 1000))

# The piece each shape repeats to fill the file, or (for the split shapes) the two halves.
generate() {
  python3 - "$1" "$bytes" "$work/$1.md" <<'EOF'
import sys
shape, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def fill(piece): return (piece * (size // len(piece) + 1))[:size]
def halves(first, second):
    n = size // (len(first) + len(second))
    return first * n + second * n
def growing(mark, letter):
    parts, total, depth = [], 0, 1
    while total < size:
        part = mark * depth + letter + " "
        parts.append(part); total += len(part); depth = depth % 40 + 1
    return "".join(parts)[:size]
real = "".join(
    f"## Section {i}\n\nSome *emphasis*, **strong**, `code [x](y)` and a [link](https://example.org/{i}) "
    f"with [nested [brackets] inside](/a \"title\"), ![a picture](p{i}.png) and [a ref][r].\n\n"
    f"- [ ] a task with _under_ and ***both***\n- [x] [[wiki]] style\n\n"
    f"| a | b |\n|---|--:|\n| [c](d) | *e* |\n\n[r]: /ref\n\n" for i in range(size // 330 + 1))[:size]
text = {
    "link-openers-lines": lambda: fill("[a](\n"),
    "link-openers": lambda: fill("[a]("),
    "openers-then-closers": lambda: halves("[", "]("),
    "openers-then-closers-lines": lambda: halves("[\n", "](\n"),
    "references-lines": lambda: fill("[a]\n"),
    "brackets": lambda: fill("["),
    "brackets-lines": lambda: fill("[\n"),
    "nested-brackets": lambda: halves("[", "]"),
    "nested-with-definition": lambda: "[x]: /x\n\n" + halves("[", "]"),
    "addresses-lines": lambda: fill("https://example.org/page\n"),
    "addresses": lambda: fill("see www.example.org or "),
    "emphasis-growing": lambda: growing("*", "a"),
    "emphasis-mixed": lambda: fill("*_"),
    "emphasis-words": lambda: fill("*a _a **a __a "),
    "emphasis-lines": lambda: fill("a *a _a\n"),
    "real-document": lambda: real,
    "real-table-of-links": lambda: "| name | kind | note |\n|---|---|---|\n" + "".join(
        f"| [entry {i}](https://example.org/{i}) | *kind* | `code_{i}` |\n" for i in range(size // 60))[:size],
    "real-list-of-links": lambda: "".join(f"- [entry {i}](https://example.org/{i}) _note_\n" for i in range(size // 45))[:size],
}[shape]()
open(out, "w").write(text)
EOF
}

# wall seconds, CPU seconds (user and system) and peak KiB of one run, or "killed - -"
measure() {
  local status=0
  timeout "$timeout_s" /usr/bin/time -v -o "$work/time" "$@" > /dev/null 2>&1 || status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then echo killed - -; return; fi
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; wall = s }
    /User time/ { cpu += $2 } /System time/ { cpu += $2 }
    /Maximum resident set size/ { kib = $2 }
    END { printf "%.2f %.2f %d\n", wall, cpu, kib }' "$work/time"
}

limit_kib=$(((300 + 10 * size_mb) * 1000 * 1000 / 1024))
printf '%-26s %8s %8s %10s %8s %10s  %s\n' shape load_s load_MiB frames_s cpu_s frames_MiB verdict
for shape in ${SHAPES:-link-openers-lines link-openers openers-then-closers openers-then-closers-lines references-lines brackets brackets-lines nested-brackets nested-with-definition addresses-lines addresses emphasis-growing emphasis-mixed emphasis-words emphasis-lines real-document real-table-of-links real-list-of-links}; do
  generate "$shape"
  file="$work/$shape.md"
  read -r load_s _ load_kib <<<"$(measure "$bench" load "$file")"
  read -r frames_s cpu_s frames_kib <<<"$(measure "$bench" frames "$file" 3)"
  verdict=ok
  if [ "$frames_s" = killed ]; then
    verdict=killed
  elif awk "BEGIN{exit !($frames_s > 2.0 || $frames_kib > $limit_kib)}"; then
    verdict=over
  fi
  awk -v s="$shape" -v ls="$load_s" -v lk="$load_kib" -v fs="$frames_s" -v fc="$cpu_s" -v fk="$frames_kib" -v v="$verdict" 'BEGIN{
    lm = (lk == "-") ? "-" : sprintf("%.0f", lk / 1024); fm = (fk == "-") ? "-" : sprintf("%.0f", fk / 1024);
    printf "%-26s %8s %8s %10s %8s %10s  %s\n", s, ls, lm, fs, fc, fm, v }'
  rm -f "$file"
done
