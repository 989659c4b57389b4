#!/usr/bin/env bash
# Runs the native window, koordel.exe, under Wine on a virtual X display along the whole
# road of the test list (tests/win/drive.cpp presses its buttons and answers its
# boxes), then compares the files it wrote with those that koordel-batch writes on
# Linux for the same list and the same road. About 25 s (35 s with a new Wine prefix);
# every step is bounded, so a hanging Wine ends it within a few minutes.
#
#   tools/wine_window.sh OUTDIR
#
# OUTDIR/win holds the window's files, OUTDIR/linux the batch's, OUTDIR/test-list.txt
# the test list as TEST wrote it, OUTDIR/typed the list whose right pane the driver
# typed into, OUTDIR/large the list of 300,000 points it pressed long on, OUTDIR/opened
# the folder of a window started with a FILE, OUTDIR/documents the catalogue and the
# scheme saved through the panes' context menus, OUTDIR/drive.log
# what the driver saw, OUTDIR/window.png and OUTDIR/converted.png the screen as the
# window opens and after the conversion. Exit status 0 when every check held and the
# files are the same byte for byte.
#
# KOORDEL_WIN_BUILD: the Windows build folder (default build-windows), holding
#   src/win/koordel.exe and tests/win/koordel_win_drive.exe;
# KOORDEL_BATCH: the Linux koordel-batch (default build/src/batch/koordel-batch).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: tools/wine_window.sh OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out="$(cd "$1" && pwd)"
build="$(cd "${KOORDEL_WIN_BUILD:-$root/build-windows}" && pwd)"
batch="${KOORDEL_BATCH:-$root/build/src/batch/koordel-batch}"
exe="$build/src/win/koordel.exe"
drive="$build/tests/win/koordel_win_drive.exe"
for f in "$exe" "$drive" "$batch"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "wine_window: $f is missing: build it first" >&2; exit 1; }
done

. "$root/tools/wine_desktop.sh"

rm -rf "$out/win" "$out/linux" "$out/typed" "$out/large" "$out/opened" "$out/documents"
mkdir -p "$out/win" "$out/linux"
status=0
timeout 180 "${russian[@]}" xvfb-run -a -s "-screen 0 1024x768x24" \
  wine "$drive" "$(winpath "$exe")" "$(winpath "$out/win")" "$(winpath "$out")" \
  >"$out/drive.log" 2>&1 || status=$?
timeout 30 wineserver -k 2>/dev/null || true
tr -d '\r' <"$out/drive.log"
if [ "$status" -ne 0 ]; then
  echo "wine_window: the window's road failed (status $status)" >&2
  exit 1
fi

# The pictures, BMP to PNG with nothing but Python's standard library.
for shot in window converted; do
  [ -f "$out/$shot.bmp" ] || continue
  python3 - "$out/$shot.bmp" "$out/$shot.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
w, h, _, bits = struct.unpack_from("<iiHH", data, 18)
stride = (w * 3 + 3) & ~3
rows = []
for y in range(abs(h)):
    src = h - 1 - y if h > 0 else y
    row = data[offset + src * stride: offset + src * stride + w * 3]
    rgb = bytearray(len(row))
    rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
    rows.append(b"\0" + bytes(rgb))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, abs(h), 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
  rm -f "$out/$shot.bmp"
done

# The same road on Linux: the test list as TEST wrote it, through koordel-batch.
cp "$out/test-list.txt" "$out/linux/TEST_CKChel.txt"
(cd "$out/linux" && "$batch" road --no-skip --to msk TEST_CKChel.txt >"$out/batch.log" 2>&1) || {
  cat "$out/batch.log" >&2
  echo "wine_window: koordel-batch failed" >&2
  exit 1
}

# Every file of the Linux road, byte for byte in the window's folder, and nothing more
# there but what the window keeps for itself (its lock on the folder).
fail=0
for f in "$out/linux"/*; do
  name="$(basename "$f")"
  if ! cmp -s "$f" "$out/win/$name"; then
    echo "wine_window: $name differs between the window and koordel-batch" >&2
    fail=1
  fi
done
for f in "$out/win"/* "$out/win"/.[!.]*; do
  [ -e "$f" ] || continue
  name="$(basename "$f")"
  [ -e "$out/linux/$name" ] && continue
  case "$name" in .Lorvek_vsp.lock) continue ;; esac
  echo "wine_window: the window left $name, which koordel-batch does not write" >&2
  fail=1
done
# The catalogue, the scheme and a map file saved through the panes' context menus, against
# koordel-batch's export of the same lists.
while read -r doc word list; do
  if ! (cd "$out/linux" && "$batch" export --as "$word" -- "$list") >"$out/batch-$doc" 2>>"$out/batch.log"; then
    echo "wine_window: koordel-batch export --as $word $list failed" >&2
    fail=1
  elif ! cmp -s "$out/documents/$doc" "$out/batch-$doc"; then
    echo "wine_window: documents/$doc differs from koordel-batch export --as $word $list" >&2
    fail=1
  fi
done <<'LIST'
right_catalogue.csv catalogue-csv TEST_CKChel.txt_MCK742.txt
right_catalogue.txt catalogue TEST_CKChel.txt_MCK742.txt
left_scheme.svg scheme TEST_CKChel.txt
right.kml kml TEST_CKChel.txt_MCK742.txt
LIST
[ "$fail" -eq 0 ] || exit 1
echo "wine_window: the window's files equal koordel-batch's:" "$(cd "$out/linux" && printf '%s ' *)"
