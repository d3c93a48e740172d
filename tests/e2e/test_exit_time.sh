#!/usr/bin/env bash
# Q and Escape end the process, not only the window, at once, whatever the window shows: from
# the key press to the process's exit takes at most 0.3 s. Each file gets up to three tries
# and passes with its fastest, so a moment's load on the machine does not fail the test while
# a program that lingers on its way out does.
source "$(dirname "$0")/lib.sh"

BOUND_MS=300

convert -size 4000x3000 plasma:fractal -quality 85 "$WORK/photo.jpg"
convert -size 300x200 xc:none -fill '#ff000080' -draw 'circle 150,100 150,10' "$WORK/transparent.png"
seq 1 200000 | sed 's/$/ a line of text to read, long enough to be wrapped in a narrow window/' > "$WORK/long.txt"
# Three empty pages; qpdf writes the cross-reference table.
printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R 3 0 R 3 0 R]/Count 3>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' \
  > "$WORK/broken.pdf"
qpdf "$WORK/broken.pdf" "$WORK/pages.pdf" 2>/dev/null || [ $? = 3 ]  # 3: repaired, with warnings

now_ms() { date +%s%3N; }

# exit_time FILE KEY: opens FILE, lets its first frames settle, presses KEY and sets EXIT_MS
# to the milliseconds from the press to the process's end.
EXIT_MS=""
exit_time() {
  local file=$1 key=$2 name id start end
  name=$(basename "$file")
  start_app "$file"
  id=$(wait_for_window "$name")
  sleep 0.5
  start=$(now_ms)
  xdotool keydown --window "$id" "$key" || fail "could not press $key in '$name'"
  PRESSED_KEY=$key
  while kill -0 "$APP_PID" 2>/dev/null; do sleep 0.005; done
  end=$(now_ms)
  expect_exit 0 "$key on $name"
  EXIT_MS=$((end - start))
}

keys=(q Escape)
turn=0
for file in photo.jpg transparent.png long.txt pages.pdf; do
  times=""
  best=""
  for _ in 1 2 3; do
    key=${keys[$((turn++ % 2))]}
    exit_time "$WORK/$file" "$key"
    times="$times ${EXIT_MS}ms($key)"
    if [ -z "$best" ] || [ "$EXIT_MS" -lt "$best" ]; then best=$EXIT_MS; fi
    [ "$best" -le "$BOUND_MS" ] && break
  done
  echo "$file:$times"
  [ "$best" -le "$BOUND_MS" ] || fail "$file: the process took ${best} ms at best to exit after the key, more than ${BOUND_MS} ms"
done
echo "exit time: ok"
