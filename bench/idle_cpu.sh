#!/usr/bin/env bash
# CPU time the open window uses while idle.
#
#   bench/idle_cpu.sh [BRISKLET] [FILE] [SECONDS]
#
# Starts the program in its own Xvfb, lets it settle, then reads its user+system CPU time
# from /proc before and after SECONDS of doing nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
BRISKLET=${1:-$root/build/brisklet}
FILE=${2:-$root/samples/welcome.md}
SECONDS_IDLE=${3:-5}

if [ -z "${BENCH_INNER:-}" ]; then
  export BENCH_INNER=1
  exec bash "$root/tests/e2e/with_display.sh" bash "$0" "$BRISKLET" "$FILE" "$SECONDS_IDLE"
fi

"$BRISKLET" "$FILE" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.05; done
sleep 1
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
before=$(ticks "$pid")
sleep "$SECONDS_IDLE"
after=$(ticks "$pid")
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$SECONDS_IDLE" \
  'BEGIN { printf "idle for %d s: %d clock ticks (%.1f ms of CPU, 1 tick = %.0f ms)\n", s, t, t * 1000 / hz, 1000 / hz }'
