#!/usr/bin/env bash
# run_test_program.sh WINE PROGRAM ARGS...: runs a Windows test program under wine for ctest.
# Now and then wine gives up before the program runs: it exits non-zero having printed
# nothing, where a test program always prints before it can fail. That start is reported and
# made once more; a program that fails or crashes after it began is left to fail as it did.
wine=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  # The program's output is passed on as it comes, so a test that hangs still shows how far
  # it got.
  "$wine" "$@" 2>"$err" | tee "$out"
  status=${PIPESTATUS[0]}
  cat "$err" >&2
  if [ "$status" = 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$attempt" = 2 ]; then
    exit "$status"
  fi
  echo "wine exited with status $status before $1 printed anything; starting it once more" >&2
done
