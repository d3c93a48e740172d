#!/usr/bin/env bash
# Time from process start to the first drawn frame, against a bare GLFW window.
#
#   bench/window_startup.sh [BRISKLET] [FILE] [RUNS]
#
# Brisklet keeps its window hidden until the first frame is drawn, so "window visible" is
# "first frame on screen". The reference is bench/bare_glfw_window.c (built beside
# brisklet-bench as bare-glfw-window): the same OpenGL 3.3 core context, cleared, swapped and
# shown, which is the floor of any start-up of ours. The two alternate run by run inside one
# Xvfb; prints medians in milliseconds and the ratio.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
BRISKLET=${1:-$root/build/brisklet}
FILE=${2:-}
RUNS=${3:-15}
BARE=${BARE:-$(dirname "$BRISKLET")/bench/bare-glfw-window}
[ -x "$BARE" ] || { echo "no $BARE: build the bench folder first" >&2; exit 1; }

if [ -z "${BENCH_INNER:-}" ]; then
  export BENCH_INNER=1
  exec bash "$root/tests/e2e/with_display.sh" bash "$0" "$BRISKLET" "$FILE" "$RUNS"
fi

now_ns() { date +%s%N; }

# time_to_visible COMMAND...: milliseconds (one decimal) until a visible window of the started
# process exists.
time_to_visible() {
  local start pid elapsed
  start=$(now_ns)
  "$@" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "process ended early" >&2; return 1; }
  done
  elapsed=$(( $(now_ns) - start ))
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  awk -v ns="$elapsed" 'BEGIN { printf "%.1f\n", ns / 1e6 }'
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

args=()
[ -n "$FILE" ] && args=("$FILE")
time_to_visible "$BRISKLET" "${args[@]}" >/dev/null  # warm the page cache
time_to_visible "$BARE" >/dev/null

ours_file=$(mktemp) bare_file=$(mktemp)
trap 'rm -f "$ours_file" "$bare_file"' EXIT
for _ in $(seq "$RUNS"); do
  time_to_visible "$BRISKLET" "${args[@]}" >>"$ours_file"
  time_to_visible "$BARE" >>"$bare_file"
done
ours=$(median <"$ours_file")
bare=$(median <"$bare_file")
awk -v a="$ours" -v b="$bare" -v f="${FILE:-welcome screen}" \
  'BEGIN { printf "first frame (%s): %.1f ms median; bare GLFW window: %.1f ms median; ratio %.2f\n", f, a, b, a / b }'
