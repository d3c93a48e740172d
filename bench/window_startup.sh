#!/usr/bin/env bash
# Time from process start to the first drawn frame, against a small X client.
#
#   bench/window_startup.sh [BRISKLET] [FILE] [RUNS]
#
# Brisklet keeps its window hidden until the first frame is drawn, so "window visible" is
# "first frame on screen". The reference is xterm's time to a visible window. Runs inside its
# own Xvfb; prints medians in milliseconds and the ratio.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
BRISKLET=${1:-$root/build/brisklet}
FILE=${2:-}
RUNS=${3:-15}

if [ -z "${BENCH_INNER:-}" ]; then
  export BENCH_INNER=1
  exec bash "$root/tests/e2e/with_display.sh" bash "$0" "$BRISKLET" "$FILE" "$RUNS"
fi

now_ms() { date +%s%3N; }

# time_to_visible COMMAND...: milliseconds until a visible window of the started process exists.
time_to_visible() {
  local start pid elapsed
  start=$(now_ms)
  "$@" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "process ended early" >&2; return 1; }
  done
  elapsed=$(( $(now_ms) - start ))
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  echo "$elapsed"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

args=()
[ -n "$FILE" ] && args=("$FILE")
time_to_visible "$BRISKLET" "${args[@]}" >/dev/null  # warm the page cache
time_to_visible xterm -e sleep 30 >/dev/null

ours=$(for _ in $(seq "$RUNS"); do time_to_visible "$BRISKLET" "${args[@]}"; done | median)
reference=$(for _ in $(seq "$RUNS"); do time_to_visible xterm -e sleep 30; done | median)
awk -v a="$ours" -v b="$reference" -v f="${FILE:-welcome screen}" \
  'BEGIN { printf "first frame (%s): %d ms median; xterm window: %d ms median; ratio %.2f\n", f, a, b, a / b }'
