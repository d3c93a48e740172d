# Shared helpers for the window-level tests. Each test script runs itself again inside its own
# Xvfb server (with_display.sh) and drives the real program with xdotool.
set -euo pipefail

BRISKLET=${1:?usage: $0 PATH-TO-BRISKLET}
# A program that starts BRISKLET (wine, for brisklet.exe); it must keep the process id.
BRISKLET_LAUNCHER=${BRISKLET_LAUNCHER:-}

if [ -z "${BRISKLET_E2E_INNER:-}" ]; then
  export BRISKLET_E2E_INNER=1
  exec bash "$(dirname "${BASH_SOURCE[0]}")/with_display.sh" bash "$0" "$@"
fi

WORK=$(mktemp -d)
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_app [ARG...]: starts the program in the background; its stderr goes to $WORK/stderr.
start_app() {
  $BRISKLET_LAUNCHER "$BRISKLET" "$@" 2>"$WORK/stderr" &
  APP_PID=$!
}

# wait_for_window NAME: polls until a visible window with exactly that title exists (the
# program shows its window once the first frame is drawn); prints its id.
wait_for_window() {
  local name=$1 id
  for _ in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --pid "$APP_PID" --name "^${name}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$APP_PID" 2>/dev/null ||
      fail "the program exited before showing a window named '$name'; it wrote: $(cat "$WORK/stderr" 2>/dev/null)"
    sleep 0.1
  done
  fail "no window named '$name' appeared"
}

# send_key TITLE KEY: presses KEY in the program's visible window titled TITLE. Only the
# press is sent: the program acts on presses, and a key that closes the window would make
# the release fail with BadWindow. The key stays down (and auto-repeats into whatever window
# comes next) until expect_exit releases it. A send that fails while the program still runs
# looks the window up again and retries.
PRESSED_KEY=""
send_key() {
  local title=$1 key=$2 id
  for _ in $(seq 1 20); do
    id=$(wait_for_window "$title")
    if xdotool keydown --window "$id" "$key" 2>/dev/null; then PRESSED_KEY=$key; return 0; fi
    kill -0 "$APP_PID" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "could not send $key to the window '$title'"
}

# tap_key TITLE KEY: presses and releases KEY in the window titled TITLE. A key left down
# auto-repeats, and each repeat counts as a press (F11 would flip back and forth).
tap_key() {
  local id
  id=$(wait_for_window "$1")
  xdotool key --window "$id" "$2" || fail "could not tap $2 in the window '$1'"
}

# release_pressed_key: lets go of the key send_key left down.
release_pressed_key() {
  [ -n "$PRESSED_KEY" ] && xdotool keyup "$PRESSED_KEY" 2>/dev/null || true
  PRESSED_KEY=""
}

# expect_exit STATUS WHAT: waits up to 20 s for the program to end with STATUS, then
# releases the key that closed it so it cannot repeat into the next window.
expect_exit() {
  local expected=$1 what=$2 status=0
  for _ in $(seq 1 200); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      wait "$APP_PID" || status=$?
      APP_PID=""
      release_pressed_key
      [ "$status" = "$expected" ] || fail "$what: exit status $status, expected $expected"
      return 0
    fi
    sleep 0.1
  done
  fail "$what: the program did not exit"
}

# clipboard_is TEXT: polls the clipboard for up to 5 s until it holds TEXT (the copy lands in
# the frame after the key, later on a busy machine); true if it did. The last content read is
# in CLIPBOARD.
CLIPBOARD=""
clipboard_is() {
  for _ in $(seq 1 50); do
    CLIPBOARD=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ "$CLIPBOARD" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
