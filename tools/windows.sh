#!/usr/bin/env bash
# Cross-builds Koordel for Windows x86-64 with Debian's mingw-w64, statically linked (no
# DLL beside the programs), into build-windows/ (or $KOORDEL_WINDOWS_BUILD): the
# command koordel-batch.exe, the window koordel.exe, the tests, and
# build-windows/koordel-windows-x86_64.zip with both programs and a short README.
# Installs what it needs from Debian's packages; GoogleTest is built from Debian's
# sources (package googletest); PROJ and SQLite, which Debian has for Linux only, are
# cross-built from Debian's source packages (proj, sqlite3), and so is xxhash's header
# taken from its own (xxhash): once, kept in build-windows/third_party/ for the next run.
# The zip carries PROJ's proj.db beside the programs, where they look for it.
# The tests run under Wine: `ctest` in the build folder,
# with WINEPREFIX=build-windows/wineprefix (tools/windows_check.sh sets it itself).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/tools/packages.sh"
install_missing cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine wine64 zip \
  dpkg-dev sqlite3 tcl

build="${KOORDEL_WINDOWS_BUILD:-$root/build-windows}"
jobs="$(nproc)"
mkdir -p "$build"
# Wine's own folder, made once (its first start takes a while); no debug chatter.
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init </dev/null >/dev/null 2>&1 || true
  wineserver -w || true
fi

. "$root/tools/windows_libraries.sh"
windows_libraries "$build/third_party" "$jobs"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/tools/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOORDEL_BUILD_BENCH=ON "${windows_library_args[@]}" >/dev/null
cmake --build "$build" -j"$jobs"

batch="$build/src/batch/koordel-batch.exe"
window="$(find "$build/src" -name koordel.exe -print -quit)"
[ -f "$batch" ] || { echo "windows.sh: $batch was not built" >&2; exit 1; }

# The zip: the programs without their debug information, and the README for Windows.
stage="$build/zip"
rm -rf "$stage" "$build/koordel-windows-x86_64.zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/koordel-batch.exe" "$batch"
if [ -n "$window" ]; then
  x86_64-w64-mingw32-strip -o "$stage/koordel.exe" "$window"
else
  echo "windows.sh: no koordel.exe target in this tree; the zip holds koordel-batch.exe only" >&2
fi
# PROJ's database, which the programs look for beside themselves.
cp "$windows_proj_db" "$stage/proj.db"
# Windows' Notepad takes CR LF.
sed 's/$/\r/' "$root/data/windows/README.txt" >"$stage/README.txt"
(cd "$stage" && zip -q -X -9 "$build/koordel-windows-x86_64.zip" ./*)
echo "Built $batch${window:+ and $window}; $build/koordel-windows-x86_64.zip"
