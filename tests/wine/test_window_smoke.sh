#!/usr/bin/env bash
# brisklet.exe under wine, in its real window: each kind of file opens with the file name as
# the title and Escape closes it with status 0; with no pdfium.dll anywhere, a PDF shows the
# text that says where to put it. Run by scripts/test-windows, which prepares the wine prefix.
export BRISKLET_LAUNCHER=wine
source "$(dirname "$0")/../e2e/lib.sh"

# Our own prefix, whose wine server starts here on this test's X display.
export WINEPREFIX=${BRISKLET_WINDOW_PREFIX:?run by scripts/test-windows}
wineserver --kill 2>/dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
trap 'cleanup; wineserver --kill 2>/dev/null || true' EXIT

printf 'Brisklet on Windows\n日本語のテキスト、一行目。\n' > "$WORK/メモ.txt"  # a name beyond ASCII
printf '# Brisklet\n\nSome *Markdown* with 日本語 and a list:\n\n- one\n- two\n' > "$WORK/note.md"
printf 'name,amount\n山田太郎,1200\n"Smith, Jane",300\n' > "$WORK/table.csv"
# "日本語の文章です。" in Shift_JIS.
printf '\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42\r\n' > "$WORK/shift_jis.txt"
convert -size 160x120 gradient:red-blue "$WORK/picture.png"
convert -size 160x120 plasma:fractal -quality 85 "$WORK/photo.jpg"
# One empty page; qpdf writes the cross-reference table.
printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' \
  > "$WORK/broken.pdf"
qpdf "$WORK/broken.pdf" "$WORK/document.pdf" 2>/dev/null || [ $? = 3 ]  # 3: repaired, with warnings

# wait_until_drawn ID OUT: a screenshot of the window once two in a row agree.
wait_until_drawn() {
  import -window "$1" "$2"
  for _ in $(seq 1 30); do
    sleep 0.5
    cp "$2" "$WORK/previous.png"
    import -window "$1" "$2"
    [ "$(compare -metric AE "$2" "$WORK/previous.png" null: 2>&1 || true)" = 0 ] && return 0
  done
}

for name in メモ.txt shift_jis.txt note.md table.csv picture.png photo.jpg document.pdf; do
  start_app "$WORK/$name"
  id=$(wait_for_window "$name")
  if [ "$name" = document.pdf ]; then
    # The not-found text sits in the middle of an otherwise empty window: count the pixels
    # there that differ from the background (the corner's colour).
    wait_until_drawn "$id" "$WORK/pdf.png"
    [ -z "${BRISKLET_SMOKE_SHOTS:-}" ] || cp "$WORK/pdf.png" "$BRISKLET_SMOKE_SHOTS/"
    background=$(convert "$WORK/pdf.png" -format '%[pixel:p{2,2}]' info:)
    drawn=$(convert "$WORK/pdf.png" -gravity center -crop 80%x20%+0+0 -fuzz 10% -fill black -opaque "$background" \
      -fill white +opaque black -format '%[fx:int(mean*w*h)]' info:)
    [ "$drawn" -gt 500 ] || fail "document.pdf: no text in the middle of the window ($drawn pixels drawn)"
  elif [ -n "${BRISKLET_SMOKE_SHOTS:-}" ]; then
    wait_until_drawn "$id" "$BRISKLET_SMOKE_SHOTS/$name.png"
  fi
  send_key "$name" Escape
  expect_exit 0 "$name"
done
echo "window smoke test under wine: ok"
