#!/usr/bin/env bash
# F11 fills the screen, and F11 again puts the window back where it was, at the size it had.
source "$(dirname "$0")/lib.sh"

# geometry ID: "X Y WIDTH HEIGHT" of the window as the X server has it.
geometry() {
  local x y width height
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
  echo "$x $y $width $height"
}

# wait_for_geometry ID WANT: polls until the window's geometry is WANT.
wait_for_geometry() {
  local id=$1 want=$2 now=""
  for _ in $(seq 1 50); do
    now=$(geometry "$id")
    [ "$now" = "$want" ] && return 0
    sleep 0.1
  done
  fail "geometry '$now', expected '$want'"
}

start_app
id=$(wait_for_window "Brisklet")
xdotool windowmove "$id" 130 90
xdotool windowsize "$id" 640 480
wait_for_geometry "$id" "130 90 640 480"

tap_key "Brisklet" F11
wait_for_geometry "$id" "0 0 1280 1024"
tap_key "Brisklet" F11
wait_for_geometry "$id" "130 90 640 480"

# Twice more: the second trip starts from the restored window, not from a stale record.
xdotool windowmove "$id" 200 150
wait_for_geometry "$id" "200 150 640 480"
tap_key "Brisklet" F11
wait_for_geometry "$id" "0 0 1280 1024"
tap_key "Brisklet" F11
wait_for_geometry "$id" "200 150 640 480"

send_key "Brisklet" Escape
expect_exit 0 "Escape after fullscreen"
echo "fullscreen: ok"
