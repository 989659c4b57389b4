#!/usr/bin/env bash
# The native window, koordel.exe, under Wine on a virtual X display: each press of the
# road on generated catalogues, the longest the window took meanwhile to answer, and its
# peak working set, against koordel-batch.exe doing the same steps under the same Wine
# (bench/win_window_bench.cpp). Nothing here fails on a slow number.
#
#   bench/wine_window.sh [POINTS...]       # 100000 and 1000000 by default
#
# KOORDEL_WIN_BUILD: the Windows build folder (default build-windows), configured with
#   the benchmarks and built here; KOORDEL_BENCH_RUNS: runs of each (default 3);
#   KOORDEL_BENCH_EXE: another koordel.exe to measure (an older one, say);
#   KOORDEL_BENCH_DIR: where the catalogues go (default a temporary folder, removed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KOORDEL_WIN_BUILD:-$root/build-windows}"
[ -f "$build/CMakeCache.txt" ] || { echo "wine_window: no Windows build in $build (tools/windows.sh)" >&2; exit 1; }
build="$(cd "$build" && pwd)"
cmake -DKOORDEL_BUILD_BENCH=ON "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target koordel_win_bench koordel_win_exe koordel-batch >/dev/null
exe="${KOORDEL_BENCH_EXE:-$build/src/win/koordel.exe}"
batch="$build/src/batch/koordel-batch.exe"
bench="$build/bench/koordel_win_bench.exe"

. "$root/tools/wine_desktop.sh"

work="${KOORDEL_BENCH_DIR:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
status=0
"${russian[@]}" xvfb-run -a -s "-screen 0 1024x768x24" \
  wine "$bench" "$(winpath "$exe")" "$(winpath "$batch")" "$(winpath "$work")" \
  --runs "${KOORDEL_BENCH_RUNS:-3}" "${sizes[@]}" 2>/dev/null | tr -d '\r' || status=$?
timeout 30 wineserver -k 2>/dev/null || true
exit "$status"
