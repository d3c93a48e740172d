#!/usr/bin/env bash
# In the real window: Space and Backspace step through the open file's folder (the title
# follows; a file of no shown kind is skipped; at the end nothing changes), F5 reloads with a
# notice, and a file rewritten by another program is shown anew without any key.
source "$(dirname "$0")/lib.sh"

# differing_pixels A B: how many pixels of the two pictures differ.
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# settled_shot ID OUT [CROP]: a shot of the window once two in a row agree (the first frames
# bake glyphs), cut to CROP (WxH+X+Y) when given.
settled_shot() {
  local id=$1 out=$2 crop=${3:-}
  import -window "$id" "$WORK/shot.png"
  for _ in $(seq 1 20); do
    sleep 0.3
    cp "$WORK/shot.png" "$WORK/previous.png"
    import -window "$id" "$WORK/shot.png"
    [ "$(differing_pixels "$WORK/shot.png" "$WORK/previous.png")" = 0 ] && break
  done
  if [ -n "$crop" ]; then convert "$WORK/shot.png" -crop "$crop" +repage "$out"; else cp "$WORK/shot.png" "$out"; fi
}

folder="$WORK/folder"
mkdir -p "$folder"
for i in $(seq 1 30); do echo "line $i of the first file"; done >"$folder/a.txt"
convert -size 120x90 gradient:red-blue "$folder/b.png"
printf 'not shown\n' >"$folder/b2.bin"
printf '# Third\n\ntext\n' >"$folder/c.md"

start_app "$folder/a.txt"
wait_for_window "a.txt" >/dev/null
# Each step is its own key press; the title names the file the window now shows.
steps=("space b.png" "space c.md" "BackSpace b.png" "BackSpace a.txt")
title=a.txt
for step in "${steps[@]}"; do
  read -r key expected <<<"$step"
  tap_key "$title" "$key"
  wait_for_window "$expected" >/dev/null
  title=$expected
done

# Past the first file nothing changes: still the same window title, still running.
tap_key a.txt BackSpace
sleep 0.5
wait_for_window a.txt >/dev/null

# F5: the notice box appears at the top left.
id=$(wait_for_window a.txt)
sleep 4.5  # the end-of-folder notice has gone
settled_shot "$id" "$WORK/before_f5.png" 300x40+0+0
tap_key a.txt F5
sleep 0.5
import -window "$id" "$WORK/after_f5.png"
convert "$WORK/after_f5.png" -crop 300x40+0+0 +repage "$WORK/after_f5_notice.png"
[ "$(differing_pixels "$WORK/before_f5.png" "$WORK/after_f5_notice.png")" -gt 100 ] || fail "F5 showed no notice"

# Rewritten by another program: the text further down changes without a key.
sleep 4.5
settled_shot "$id" "$WORK/before_write.png" 400x200+0+150
for i in $(seq 1 30); do echo "CHANGED LINE $i, written later"; done >"$folder/a.txt"
changed=""
for _ in $(seq 1 20); do
  sleep 0.25
  import -window "$id" "$WORK/now.png"
  convert "$WORK/now.png" -crop 400x200+0+150 +repage "$WORK/now_crop.png"
  if [ "$(differing_pixels "$WORK/before_write.png" "$WORK/now_crop.png")" -gt 100 ]; then changed=yes; break; fi
done
[ -n "$changed" ] || fail "the rewritten file was not shown anew"

send_key a.txt Escape
expect_exit 0 "Escape after the steps"
echo "folder steps and reloads: ok"
