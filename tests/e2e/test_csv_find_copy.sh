#!/usr/bin/env bash
# The find bar and the clipboard over a CSV table in the real window: Enter makes the match's
# cell the selection and Ctrl+C copies that cell; Ctrl+A and Ctrl+C copy the whole table,
# header included, as tab-separated rows with a multi-line cell quoted.
source "$(dirname "$0")/lib.sh"

printf 'name,city\nTanaka,Tokyo\nAbe,"Osaka\nKita"\n' > "$WORK/people.csv"
start_app "$WORK/people.csv"
tap_key people.csv ctrl+f
id=$(wait_for_window people.csv)
xdotool type --window "$id" --delay 40 "tokyo"
tap_key people.csv Return
sleep 0.3
tap_key people.csv ctrl+c
clipboard_is "Tokyo" || fail "Ctrl+C after a search copied '$CLIPBOARD', not the match's cell"

tap_key people.csv Escape  # closes the bar
sleep 0.3
tap_key people.csv ctrl+a
tap_key people.csv ctrl+c
clipboard_is "$(printf 'name\tcity\nTanaka\tTokyo\nAbe\t"Osaka\nKita"')" || fail "Ctrl+A, Ctrl+C copied '$CLIPBOARD'"

send_key people.csv Escape
expect_exit 0 "Escape once the bar is closed"
echo "csv find and copy: ok"
