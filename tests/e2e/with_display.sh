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
log_file=$(mktemp)
server=""
trap '[ -n "$server" ] && { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }; rm -f "$number_file" "$log_file"' EXIT

# start_server: starts Xvfb and waits until a client can connect to it; fails if it ends first.
start_server() {
  : >"$number_file"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$number_file" 2>"$log_file" &
  server=$!
  for _ in $(seq 1 200); do
    if [ -s "$number_file" ]; then
      DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
      xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && return 0
    fi
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# A server that lost its display to another one starting at the same moment is started again.
started=no
for _ in 1 2 3; do
  if start_server; then started=yes; break; fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
done
[ "$started" = yes ] || { echo "Xvfb did not start: $(cat "$log_file")" >&2; exit 1; }
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
