#!/usr/bin/env bash
# Characters beyond the Basic Multilingual Plane reach the screen as themselves: a row of
# them looks neither like a row of U+FFFD nor like an empty row, in the real window.
source "$(dirname "$0")/lib.sh"

# differing_pixels A B: how many pixels of the two pictures differ.
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# row_shot FILE TITLE OUT KEY: opens FILE, waits for its window, keeps the first text row,
# and closes the window with KEY (Escape or q: consecutive windows use different keys, so a
# press still repeating cannot close the next one).
row_shot() {
  local id
  start_app "$1"
  id=$(wait_for_window "$2")
  # The first frames bake the document's characters: wait until two shots agree.
  import -window "$id" "$WORK/full.png"
  for _ in $(seq 1 20); do
    sleep 0.5
    cp "$WORK/full.png" "$WORK/previous.png"
    import -window "$id" "$WORK/full.png"
    [ "$(differing_pixels "$WORK/full.png" "$WORK/previous.png")" = 0 ] && break
  done
  convert "$WORK/full.png" -crop 300x40+0+0 +repage "$3"
  send_key "$2" "$4"
  expect_exit 0 "$2"
}


# Same byte count in each file, so the status lines match and only the glyphs can differ.
printf '\xf0\xa0\xae\xb7\xf0\x9f\x9a\x80\xf0\x9d\x94\xb8\n' > "$WORK/beyond.txt"       # 𠮷 🚀 𝔸
printf '\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd   \n' > "$WORK/replacement.txt"          # three U+FFFD
printf '            \n' > "$WORK/blank.txt"

row_shot "$WORK/beyond.txt" beyond.txt "$WORK/beyond.png" Escape
row_shot "$WORK/replacement.txt" replacement.txt "$WORK/replacement.png" q
row_shot "$WORK/blank.txt" blank.txt "$WORK/blank.png" Escape

against_replacement=$(differing_pixels "$WORK/beyond.png" "$WORK/replacement.png")
against_blank=$(differing_pixels "$WORK/beyond.png" "$WORK/blank.png")
[ "${against_replacement%%.*}" -gt 50 ] || fail "characters above U+FFFF look like U+FFFD ($against_replacement pixels differ)"
[ "${against_blank%%.*}" -gt 50 ] || fail "characters above U+FFFF draw nothing ($against_blank pixels differ)"
echo "glyphs beyond the BMP: ok"
