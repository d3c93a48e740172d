#!/usr/bin/env bash
# Without a display the program says why on standard error and exits with status 1.
set -euo pipefail
BRISKLET=${1:?usage: $0 PATH-TO-BRISKLET}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$BRISKLET" 2>"$err" || status=$?
[ "$status" = 1 ] || { echo "FAIL: exit status $status, expected 1" >&2; exit 1; }
head -n 1 "$err" | grep -q '^Error: ' || { echo "FAIL: stderr does not start with 'Error: ':" >&2; cat "$err" >&2; exit 1; }
echo "no display: ok ($(head -n 1 "$err"))"
