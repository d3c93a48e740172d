#!/usr/bin/env bash
# scripts/check-layers on a copy of src/: the untouched copy keeps the rule, and each broken
# include below, planted alone as a new file, makes it exit 1 with a line naming that file and
# the rule it breaks.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp -r "$ROOT/src" "$WORK/src"

# planted file (path from src/) | its one line | what the complaint must say
CASES=(
  'viewer/text/planted.cpp|#include "../scroll_area.h"|which is no file under src/'
  'core/planted.h|#include <imgui.h>|(core is free of the GUI toolkit)'
  'platform/planted.cpp|#include <imgui.h>|(platform is free of the GUI toolkit)'
  'codec/planted.cpp|#include <imgui.h>|(codec is free of the GUI toolkit)'
  'detect/planted.h|#include <imgui.h>|(detect is free of the GUI toolkit)'
  'app/planted.cpp|#include <unistd.h>|(only platform/ includes the system'"'"'s own headers)'
  'core/planted.cpp|#include "viewer/scroll_area.h"|(core may not include viewer)'
  'viewer/markdown/planted.cpp|#include "viewer/text/text_view.h"|(kind:markdown may not include kind:text)'
)

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# check: runs the script on the copy; sets `status` and `output`.
check() {
  status=0
  output=$(bash "$ROOT/scripts/check-layers" "$WORK/src" 2>&1) || status=$?
}

check
[ "$status" -eq 0 ] && [ "$output" = "include rule: kept" ] || fail "the untouched copy: exit $status, $output"

for case in "${CASES[@]}"; do
  IFS='|' read -r file line reason <<<"$case"
  echo "$line" >"$WORK/src/$file"
  check
  rm "$WORK/src/$file"
  [ "$status" -eq 1 ] || fail "$file ($line): exit $status, expected 1"
  grep -F "$file includes" <<<"$output" | grep -qF "$reason" ||
    fail "$file ($line): expected a line naming it and \"$reason\", got: $output"
done

[ "$failed" -eq 0 ] && echo "every planted include refused"
exit "$failed"
