#!/usr/bin/env bash
# The real window: its title, and Escape and Q closing it with status 0.
source "$(dirname "$0")/lib.sh"

start_app
send_key "Brisklet" Escape
expect_exit 0 "Escape"

start_app "$WORK/no such file.txt" "ignored second argument"
send_key "no such file.txt" q
expect_exit 0 "Q"

# An argument that is not valid UTF-8 is still a path: the title shows U+FFFD for the bad byte.
start_app "$WORK/caf$(printf '\xe9').txt"
send_key "caf�.txt" Escape
expect_exit 0 "non-UTF-8 argument"
echo "window basics: ok"
