#!/usr/bin/env bash
# with_display.sh [-s SCREEN] COMMAND...: runs COMMAND with DISPLAY set to an Xvfb server of
# its own, stopped when COMMAND ends; exits with COMMAND's status.
# Xvfb chooses the display number itself (-displayfd) and reports it once it accepts
# clients, so servers started at the same moment never take the same number, as those of
# `xvfb-run -a` can (one of them then fails with "Failed to open display").
set -euo pipefail
screen="1280x1024x24"
if [ "${1:-}" = "-s" ]; then screen=$2; shift 2; fi

number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$number_file"' EXIT
for _ in $(seq 1 200); do
  [ -s "$number_file" ] && break
  kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$number_file" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
status=0
"$@" || status=$?
exit "$status"
