#!/usr/bin/env bash
# The find bar and the clipboard in the real window: typed keys go to the field (Q closes
# nothing), Escape closes the bar before the window, Enter selects the match and Ctrl+C copies
# it; Ctrl+A and Ctrl+C copy the whole rendered Markdown text.
source "$(dirname "$0")/lib.sh"

printf '# Notes\n\nThe **TimeOut** came at noon.\n' > "$WORK/notes.md"
start_app "$WORK/notes.md"
tap_key notes.md ctrl+f
id=$(wait_for_window notes.md)
xdotool type --window "$id" --delay 40 "qtimeout"
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "typing q into the find field closed the window"
for _ in 1 2 3 4 5 6 7 8; do tap_key notes.md BackSpace; done  # the field now holds "timeout" alone
xdotool type --window "$id" --delay 40 "timeout"
tap_key notes.md Return
sleep 0.3
tap_key notes.md ctrl+c
# The match as written, not the query typed: the copy is the view's selection.
clipboard_is "TimeOut" || fail "Ctrl+C after a search copied '$CLIPBOARD', not the match"

tap_key notes.md Escape  # closes the bar
sleep 0.3
kill -0 "$APP_PID" 2>/dev/null || fail "Escape with the find bar open closed the window"
tap_key notes.md ctrl+a
tap_key notes.md ctrl+c
clipboard_is "$(printf 'Notes\nThe TimeOut came at noon.')" || fail "Ctrl+A, Ctrl+C copied '$CLIPBOARD'"

send_key notes.md Escape
expect_exit 0 "Escape once the bar is closed"
echo "find and copy: ok"
