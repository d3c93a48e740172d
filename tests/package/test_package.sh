#!/usr/bin/env bash
# The Debian package: built by CPack from the build folder, its files and control fields, its
# desktop entry, and the program unpacked from it (never installed system-wide) opening files
# of every kind, a PDF through the bundled engine, and reading editor.ini beside the real
# executable when started through /usr/bin/brisklet.
# Usage: test_package.sh BUILD-DIR VERSION RECORD-ARGS
BUILD_DIR=${1:?usage: $0 BUILD-DIR VERSION RECORD-ARGS}
VERSION=${2:?usage: $0 BUILD-DIR VERSION RECORD-ARGS}
RECORD_ARGS=${3:?usage: $0 BUILD-DIR VERSION RECORD-ARGS}
SOURCE_DIR="$(cd "$(dirname "$0")/../.." && pwd)"
# lib.sh runs this script again inside Xvfb and takes $1 as the program; the program tested
# here is the unpacked one, set below.
source "$SOURCE_DIR/tests/e2e/lib.sh"

# --- build ---------------------------------------------------------------------------------
(cd "$BUILD_DIR" && cpack -G DEB --config CPackConfig.cmake -B "$WORK/out" >"$WORK/cpack.log" 2>&1) ||
  { cat "$WORK/cpack.log" >&2; fail "cpack could not build the package"; }
DEB="$WORK/out/brisklet_${VERSION}_amd64.deb"
[ -f "$DEB" ] || fail "no $(basename "$DEB") was written"

# --- files: the program's folder holds the engine; everything else is desktop integration ---
ICON_SIZES=(16 24 32 48 64 128 256)
expected=(
  "./usr/bin/brisklet -> ../lib/brisklet/brisklet"
  "./usr/lib/brisklet/brisklet"
  "./usr/lib/brisklet/libpdfium.so"
  "./usr/share/applications/brisklet.desktop"
)
for size in "${ICON_SIZES[@]}"; do expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/brisklet.png"); done
actual=$(dpkg-deb -c "$DEB" | grep -v '^d' | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "package files differ from the layout:
$(diff <(echo "$wanted") <(echo "$actual"))"

# --- control fields --------------------------------------------------------------------------
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = brisklet ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$VERSION" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
for name in Maintainer Description Section Priority Installed-Size; do
  [ -n "$(field "$name")" ] || fail "the control file has no $name"
done
depends=$(field Depends)
# The fonts and xdg-open are run-time needs; the libraries come from what the program links
# (dpkg-shlibdeps), and the bundled engine is no package anyone could depend on.
for package in fonts-dejavu-core fonts-noto-cjk fonts-symbola fonts-arundina xdg-utils libc6 libglfw3 libgl1 libfreetype6 libpng16-16; do
  grep -Eq "(^|, )$package( \(|,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
grep -qi pdfium <<<"$depends" && fail "Depends names the bundled engine: $depends"
# No maintainer scripts: nothing to run, and a postrm would keep the package in dpkg's
# records after "apt remove".
scripts=$(dpkg-deb --ctrl-tarfile "$DEB" | tar -t | grep -Evx '\./|\./control|\./md5sums' || true)
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
for size in "${ICON_SIZES[@]}"; do
  file "$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/brisklet.png" | grep -q "PNG image data, $size x $size," ||
    fail "the ${size}x${size} icon is not a $size x $size PNG"
done

# --- desktop entry ---------------------------------------------------------------------------
DESKTOP="$ROOT/usr/share/applications/brisklet.desktop"
desktop-file-validate "$DESKTOP" >"$WORK/validate.log" 2>&1 || fail "desktop-file-validate: $(cat "$WORK/validate.log")"
[ ! -s "$WORK/validate.log" ] || fail "desktop-file-validate has remarks: $(cat "$WORK/validate.log")"
grep -qx 'Exec=brisklet %f' "$DESKTOP" || fail "Exec is not 'brisklet %f'"

# The MIME types offered are those of the extension tables (the file kinds' and the image
# codec's), judged by the shared MIME database: each offered type (or the type it is an alias
# of) belongs to an extension of the tables, and each extension the database knows is offered
# through one of its types. "ts" is left out: the database knows it only as MPEG transport
# streams and Qt translations, not as the TypeScript sources the table means.
MIME_DIR=/usr/share/mime
NOT_OFFERED=" ts "
declare -A ALIAS=() TYPES_OF=() OFFERED=()
while read -r alias canonical; do ALIAS[$alias]=$canonical; done <"$MIME_DIR/aliases"
canonical() { echo "${ALIAS[$1]:-$1}"; }
while IFS=: read -r _ type glob _; do
  [[ $glob =~ ^\*\.([A-Za-z0-9_+-]+)$ ]] || continue
  extension=${BASH_REMATCH[1],,}
  TYPES_OF[$extension]+=" $type"
done < <(grep -v '^#' "$MIME_DIR/globs2")
mapfile -t TABLE < <(grep -oh '{"[^"]*", \(FileKind\|ImageFormat\)::' "$SOURCE_DIR/src/detect/file_kind.cpp" \
  "$SOURCE_DIR/src/codec/image_decoders.cpp" | cut -d'"' -f2)
[ ${#TABLE[@]} -gt 0 ] || fail "no extension table found in src/detect/file_kind.cpp and src/codec/image_decoders.cpp"
table_types=" "
for extension in "${TABLE[@]}"; do
  for type in ${TYPES_OF[$extension]:-}; do table_types+="$(canonical "$type") "; done
done
IFS=';' read -ra offered_list <<<"$(sed -n 's/^MimeType=//p' "$DESKTOP")"
for type in "${offered_list[@]}"; do
  [ -n "$type" ] || continue
  OFFERED[$(canonical "$type")]=1
  [[ $table_types == *" $(canonical "$type") "* ]] || fail "MimeType offers $type, which no extension of the table has"
done
for extension in "${TABLE[@]}"; do
  [[ $NOT_OFFERED == *" $extension "* ]] && continue
  types=${TYPES_OF[$extension]:-}
  [ -n "$types" ] || continue
  found=""
  for type in $types; do [ -n "${OFFERED[$(canonical "$type")]:-}" ] && found=1; done
  [ -n "$found" ] || fail "MimeType offers none of the types of .$extension:$types"
done

# --- the unpacked program ----------------------------------------------------------------------
# Started through the link in usr/bin, from a folder without an engine and with no library
# path, so only the RUNPATH $ORIGIN of the real executable can find the bundled libpdfium.so.
BRISKLET="$ROOT/usr/bin/brisklet"
unset LD_LIBRARY_PATH
FILES="$WORK/files"
mkdir -p "$FILES" "$WORK/cwd"
cd "$WORK/cwd"
printf '%%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >> endobj\n4 0 obj << /Length 36 >> stream\n0 0 0 rg 100 150 100 100 re f\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%%%EOF\n' >"$WORK/raw.pdf"
qpdf "$WORK/raw.pdf" "$FILES/report.pdf" 2>/dev/null || [ $? = 3 ] || fail "qpdf could not write the sample PDF"
convert -size 64x48 xc:red "$FILES/picture.png"
printf 'name,count\napple,3\n' >"$FILES/table.csv"
printf '# Heading\n\nSome *text*.\n' >"$FILES/notes.md"
printf 'plain text\n' >"$FILES/plain.txt"

for name in picture.png table.csv notes.md plain.txt; do
  start_app "$FILES/$name"
  send_key "$name" Escape
  expect_exit 0 "$name"
done

# The PDF: the engine that loaded is the packaged one (the loader's own trace names it), and
# the window shows the white page rather than the engine-missing message.
LD_DEBUG=libs start_app "$FILES/report.pdf"
window=$(wait_for_window report.pdf)
sleep 1
grep -q "calling init: $ROOT/usr/lib/brisklet/libpdfium.so" "$WORK/stderr" ||
  fail "the PDF engine was not loaded from the unpacked package: $(grep -i pdfium "$WORK/stderr" | head -n 5)"
import -window "$window" "$WORK/pdf.png"
white=$(convert "$WORK/pdf.png" -fill black +opaque white -format '%[fx:mean]' info:)
awk -v w="$white" 'BEGIN { exit !(w > 0.2) }' || fail "the PDF window is not showing a white page (white fraction $white)"
send_key report.pdf Escape
expect_exit 0 report.pdf

# editor.ini is read beside the real executable, though the program was started through the link.
printf 'txt: %s\n' "$RECORD_ARGS" >"$ROOT/usr/lib/brisklet/editor.ini"
export BRISKLET_RECORD_ARGS_OUT="$WORK/record"
start_app "$FILES/plain.txt"
send_key plain.txt e
for _ in $(seq 1 100); do [ -f "$WORK/record" ] && break; sleep 0.1; done
[ -f "$WORK/record" ] || fail "E did not start the tool named in usr/lib/brisklet/editor.ini"
tr '\0' '\n' <"$WORK/record" | sed -n 4p | grep -qx "$FILES/plain.txt" || fail "the tool did not get the file's path"
send_key plain.txt Escape
expect_exit 0 "editor.ini"
echo "package: ok"
