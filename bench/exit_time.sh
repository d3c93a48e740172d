#!/usr/bin/env bash
# Time from the Q or Escape press to the process's end, per kind of file, in the real window.
#
#   bench/exit_time.sh [BRISKLET] [RUNS]
#
# Scripts and file managers that wait for the viewer notice a process that lingers after its
# window went. Runs inside its own Xvfb; prints the median and the slowest run in milliseconds
# per file (target: within 300 ms).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
BRISKLET=${1:-$root/build/brisklet}
RUNS=${2:-5}

if [ -z "${BENCH_INNER:-}" ]; then
  export BENCH_INNER=1
  exec bash "$root/tests/e2e/with_display.sh" bash "$0" "$BRISKLET" "$RUNS"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 6000x4000 plasma:fractal -quality 85 "$work/photo.jpg"
convert -size 300x200 xc:none -fill '#ff000080' -draw 'circle 150,100 150,10' "$work/transparent.png"
seq 1 200000 | sed 's/$/ a line of text to read, long enough to be wrapped in a narrow window/' > "$work/long.txt"
"$root/build/bench/brisklet-bench" sample-pdf "$work/pages.pdf" 36 > /dev/null

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# exit_ms FILE KEY: opens FILE, lets its first frames settle, presses KEY; prints the
# milliseconds from the press to the process's end.
exit_ms() {
  local file=$1 key=$2 pid id start end
  "$BRISKLET" "$file" 2>/dev/null &
  pid=$!
  until id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) && [ -n "$id" ]; do sleep 0.05; done
  sleep 0.5
  start=$(now_ms)
  xdotool keydown --window "$id" "$key"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
  end=$(now_ms)
  xdotool keyup "$key"
  wait "$pid" || true
  echo $((end - start))
}

printf '%-16s %8s %8s\n' file median_ms worst_ms
keys=(q Escape)
for file in photo.jpg transparent.png long.txt pages.pdf; do
  : > "$work/times"
  for run in $(seq 1 "$RUNS"); do exit_ms "$work/$file" "${keys[$((run % 2))]}" >> "$work/times"; done
  printf '%-16s %8s %8s\n' "$file" "$(median < "$work/times")" "$(sort -n "$work/times" | tail -1)"
done
