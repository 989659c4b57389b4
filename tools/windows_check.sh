#!/usr/bin/env bash
# koordel-batch.exe under Wine against the Linux koordel-batch, byte for byte: the same
# commands on the same lists in two folders, then every file, standard output, standard
# error and exit status compared. The lists: the built-in test list, and a random
# catalogue (seed $KOORDEL_CHECK_SEED, else a new one, printed) with names in
# Windows-1251, under a Cyrillic file name with a blank in it; and a FILE pattern,
# which koordel-batch.exe expands itself; the documents of a plot and a table read in.
# Also: --as xlsx and --as catalogue-xlsx are refused on Windows and write nothing, and a pattern that matches nothing is told so.
#   tools/windows_check.sh [LINUX_KOORDEL_BATCH]
# The Linux program defaults to build/src/batch/koordel-batch, the Windows one is
# build-windows/src/batch/koordel-batch.exe (or under $KOORDEL_WINDOWS_BUILD).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KOORDEL_WINDOWS_BUILD:-$root/build-windows}"
linux="$(realpath "${1:-$root/build/src/batch/koordel-batch}")"
exe="$build/src/batch/koordel-batch.exe"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all
seed="${KOORDEL_CHECK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
points="${KOORDEL_CHECK_POINTS:-30000}"
for p in "$linux" "$exe"; do [ -f "$p" ] || { echo "windows_check: $p is missing" >&2; exit 1; }; done

work="$(mktemp -d "${TMPDIR:-/tmp}/koordel-windows-check.XXXXXX")"
# KOORDEL_CHECK_KEEP=1 keeps the folder for a look afterwards.
[ -n "${KOORDEL_CHECK_KEEP:-}" ] && echo "windows_check: working in $work" || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/linux" "$work/windows"

# The test list as the TEST button writes it: the built-in lines, CR LF after each.
cat >"$work/test_list.cpp" <<'CPP'
#include <cstdio>
#include "formats/test_list.h"
int main() {
  for (const std::string& line : koordel::testListLines()) std::printf("%s\r\n", line.c_str());
}
CPP
g++ -std=c++20 -I"$root/src" "$work/test_list.cpp" "$root/src/formats/test_list.cpp" -o "$work/test_list"
"$work/test_list" >"$work/in/TEST_CKChel.txt"

# The random catalogue: generated points, every fifth named in Windows-1251, blanks
# and tabs of random widths between the fields, some lines ending in CR LF.
echo "windows_check: a catalogue of $points points, seed $seed"
python3 - "$seed" "$points" "$work/in" <<'PY'
import random, sys
seed, n, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
r = random.Random(seed)
cyr = "АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЭЮЯабвгдежзиклмнопрстуфхцчшэюя"
def name(i):
    if i % 5 == 0:
        return "".join(r.choice(cyr) for _ in range(r.randint(1, 4))).encode("cp1251") + str(i % 1000).encode()
    return ("pt%d" % i).encode()
def gap():
    return r.choice([b" ", b"  ", b"\t", b" \t ", b"     "])
lines = [str(n).encode() + b"\n"]
for i in range(n):
    x = r.randint(80000000, 160000000) / 1000
    y = r.randint(-40000000, 40000000) / 1000
    z = r.randint(150000, 300000) / 1000
    fields = [name(i), b"%.3f" % x, ("%.*f" % (r.randint(0, 3), y)).encode(), b"%.3f" % z]
    lines.append(r.choice([b"", b" "]) + gap().join(fields) + r.choice([b"\n", b"\n", b"\r\n"]))
data = b"".join(lines)
open(out + "/каталог 1.txt", "wb").write(data)
open(out + "/plain.txt", "wb").write(data)
# A list that fails on a line of its own: nothing of it may be written.
bad = data.split(b"\n")
bad[n // 2] = b"oops 1.0 2,5 3.0"
open(out + "/broken.txt", "wb").write(b"\n".join(bad))
# A table as a law prints it, in Windows-1251: headers, tabs, decimal commas, digits in
# groups, a closing point.
table = ["Номер точки\tX\tY\tДлина, м", ""]
for i in range(20):
    x, y = 593000 + r.randint(0, 900000) / 100, 2325000 + r.randint(0, 900000) / 100
    table.append(("н%d\t%s\t%s\t%d,%02d" % (i, ("%.2f" % x).replace(".", ","), ("%.2f" % y).replace(".", ","),
                                         r.randint(0, 300), r.randint(0, 99))))
table.append(table[2].rsplit("\t", 1)[0])
open(out + "/таблица.txt", "wb").write("\r\n".join(table).encode("cp1251") + b"\r\n")
PY

# run SIDE NAME COMMAND...: runs the command (koordel-batch's arguments) in SIDE's folder;
# standard output, standard error and the exit status go to the files NAME.out,
# NAME.err, NAME.status beside the folder.
run() {
  local side="$1" name="$2"
  shift 2
  local program=("$linux")
  [ "$side" = windows ] && program=(wine "$exe")
  local status=0
  (cd "$work/$side" && "${program[@]}" "$@" <"${stdin:-/dev/null}" >"$work/$side.$name.out" 2>"$work/$side.$name.err") || status=$?
  # koordel-batch says why whenever it fails. A Windows run that failed without a word
  # and wrote nothing was ended by Wine (seen once in many runs): it is run once more.
  if [ "$side" = windows ] && [ "$status" -ne 0 ] && [ ! -s "$work/$side.$name.out" ] &&
     [ ! -s "$work/$side.$name.err" ]; then
    echo "windows_check: $name ended silently with status $status under Wine; running it again" >&2
    status=0
    (cd "$work/$side" && "${program[@]}" "$@" <"${stdin:-/dev/null}" >"$work/$side.$name.out" 2>"$work/$side.$name.err") || status=$?
  fi
  echo "$status" >"$work/$side.$name.status"
}

cp "$work/in/TEST_CKChel.txt" "$work/in/пункты a.txt"
cp "$work/in/TEST_CKChel.txt" "$work/in/пункты b.txt"
for side in linux windows; do
  cp "$work/in/"* "$work/$side/"
  # A pattern is the program's to expand on Windows, a shell's on Linux.
  if [ "$side" = windows ]; then
    run "$side" road-pattern road --to city --no-skip "пункты *.txt"
  else
    run "$side" road-pattern road --to city --no-skip "пункты a.txt" "пункты b.txt"
  fi
  run "$side" road-test road --to msk --no-skip TEST_CKChel.txt
  run "$side" road-catalogue road --to city "каталог 1.txt" broken.txt
  run "$side" road-again road --to msk "каталог 1.txt"
  stdin="$work/in/plain.txt" run "$side" order-stdin order
  stdin="$work/in/plain.txt" run "$side" convert-stdin convert --to msk -
  run "$side" convert convert --to msk plain.txt
  for as in csv dxf akt txt; do
    run "$side" "export-$as" export --as "$as" TEST_CKChel.txt_MCK742.txt
  done
  # The map files of the test list, through PROJ on either side (the GeoPackage, which
  # holds the time it was made, is read by GDAL in the Windows build's own tests).
  for as in kml geojson; do
    run "$side" "export-$as" export --as "$as" TEST_CKChel.txt_MCK742.txt
  done
  run "$side" export-wgs84 export --as csv --wgs84 TEST_CKChel.txt_MCK742.txt
  run "$side" export-dms export --as csv --wgs84 --dms --decimal-comma TEST_CKChel.txt
  stdin="$work/linux.export-wgs84.out" run "$side" convert-wgs84 convert --from wgs84 --to msk -
  run "$side" export-comma export --as csv --decimal-comma "каталог 1.txt_CKChel.txt"
  # The documents of a plot, of the test list and of the catalogue with its
  # Windows-1251 names; and a table read into a raw list.
  for as in catalogue catalogue-csv scheme; do
    run "$side" "export-$as" export --as "$as" TEST_CKChel.txt_MCK742.txt
    run "$side" "export-$as-names" export --as "$as" --open --decimals 3 "каталог 1.txt_CKChel.txt"
  done
  run "$side" import import "таблица.txt"
  run "$side" export-raw export --as dxf plain.txt
  # How much of a failing list comes out before the failure depends, with threads, on
  # which piece fails first; with one thread it is every line before the failing one.
  run "$side" order-broken order --jobs 1 broken.txt
  run "$side" no-file order no-such-list.txt
  run "$side" folder order .
  run "$side" usage order a.txt b.txt
  run "$side" help --help
  # An output that cannot be written: the road leaves every file as it was.
  cp "$work/in/TEST_CKChel.txt" "$work/$side/blocked.txt"
  mkdir "$work/$side/blocked.txt_MCK742.txt.csv"
  run "$side" blocked road --to msk blocked.txt
  run "$side" jobs-one road --jobs 1 --to msk plain.txt
done

failed=0
if ! diff -r -q "$work/linux" "$work/windows"; then failed=1; fi
for f in "$work"/linux.*; do
  w="$work/windows.${f#"$work"/linux.}"
  if ! cmp -s "$f" "$w"; then
    echo "windows_check: ${f##*/linux.} differs:" >&2
    diff <(od -c "$f" | head -20) <(od -c "$w" | head -20) >&2 || true
    failed=1
  fi
done
files=$(find "$work/linux" -type f | wc -l)
bytes=$(du -sb "$work/linux" | cut -f1)

# No workbook on Windows: a clear refusal, exit status 2, nothing on standard output.
run windows xlsx export --as xlsx TEST_CKChel.txt_MCK742.txt
if [ "$(cat "$work/windows.xlsx.status")" != 2 ] || [ -s "$work/windows.xlsx.out" ] ||
   ! grep -q "cannot write workbooks" "$work/windows.xlsx.err"; then
  echo "windows_check: export --as xlsx was not refused cleanly:" >&2
  cat "$work/windows.xlsx.err" >&2
  failed=1
fi

run windows catalogue-xlsx export --as catalogue-xlsx TEST_CKChel.txt_MCK742.txt
if [ "$(cat "$work/windows.catalogue-xlsx.status")" != 2 ] || [ -s "$work/windows.catalogue-xlsx.out" ] ||
   ! grep -q "cannot write workbooks" "$work/windows.catalogue-xlsx.err"; then
  echo "windows_check: export --as catalogue-xlsx was not refused cleanly:" >&2
  cat "$work/windows.catalogue-xlsx.err" >&2
  failed=1
fi

# A FILE pattern that matches nothing (the Windows program's to expand): told as that,
# not as an invalid name, exit status 1, nothing written.
for c in "no-match|nosuch*.txt|order" "no-match-road|nosuch?.txt|road --to msk"; do
  IFS='|' read -r name pattern command <<<"$c"
  # shellcheck disable=SC2086
  run windows "$name" $command "$pattern"
  if [ "$(cat "$work/windows.$name.status")" != 1 ] || [ -s "$work/windows.$name.out" ] ||
     [ "$(cat "$work/windows.$name.err")" != "koordel-batch: cannot open $pattern: no file matches the pattern" ]; then
    echo "windows_check: $command with the pattern $pattern that matches nothing:" >&2
    cat "$work/windows.$name.err" >&2
    failed=1
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "windows_check: FAILED (seed $seed)" >&2
  exit 1
fi
echo "windows_check: $files files ($bytes bytes) and $(ls "$work"/linux.*.out | wc -l) runs' output identical"
