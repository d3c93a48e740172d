#!/usr/bin/env bash
# The find bar over a PDF in the real window: a word on the second page is found from the
# first, Enter makes it the selection and Ctrl+C copies it; Ctrl+A and Ctrl+C copy the page.
source "$(dirname "$0")/lib.sh"

python3 - "$WORK/two.pdf" <<'PY'
import sys
pages = ["(First page only) Tj", "(Second page with) Tj 0 -20 Td (the timeout word) Tj"]
objects = ["<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
kids = []
for text in pages:
    content = "BT /F1 18 Tf 72 720 Td " + text + " ET"
    objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
                   " /Contents %d 0 R >>" % len(objects))
    kids.append("%d 0 R" % len(objects))
objects[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(kids))
out = b"%PDF-1.7\n"
offsets = []
for i, body in enumerate(objects):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, body.encode())
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY

start_app "$WORK/two.pdf"
id=$(wait_for_window two.pdf)
sleep 1  # the document opens after the window shows: the bar opens only over it
tap_key two.pdf ctrl+f
xdotool type --window "$id" --delay 40 "timeout"
sleep 1
tap_key two.pdf Return
sleep 0.5
tap_key two.pdf ctrl+c
clipboard_is "timeout" || fail "Ctrl+C after a search in a PDF copied '$CLIPBOARD', not the match"

tap_key two.pdf Escape  # closes the bar; the match's page stays shown
sleep 0.3
tap_key two.pdf ctrl+a
sleep 0.3
tap_key two.pdf ctrl+c
clipboard_is "$(printf 'Second page with\nthe timeout word')" || fail "Ctrl+A, Ctrl+C on the PDF's page copied '$CLIPBOARD'"

send_key two.pdf Escape
expect_exit 0 "Escape once the bar is closed"
echo "pdf find and copy: ok"
