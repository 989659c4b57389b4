#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the suite, the Debian package made
# of it (its files, lintian, apt's dry run), the same suite again with
# the software extended type and (number and transform tests) on aarch64 under
# qemu-user, the Windows build with its tests and koordel-batch.exe under Wine, then
# under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a
# short bounded time. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# proj-bin (cs2cs) and gdal-bin (ogrinfo) check the map files; the program needs neither.
KOORDEL_EXTRA_PACKAGES=(clang libclang-rt-14-dev lintian proj-bin gdal-bin libbenchmark-dev)
# The benchmarks are built with the rest, so that they keep building.
KOORDEL_CMAKE_ARGS="${KOORDEL_CMAKE_ARGS:-} -DKOORDEL_BUILD_BENCH=ON"
. "$root/tools/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== tests"
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

echo "== the Debian package: its files, lintian, apt"
"$root/tools/check_package.sh" "$root/build"

# Where long double is not the x87 type the software one reads and converts: the same
# suite without the window on it here, then the number and transform tests on aarch64.
echo "== tests with the software extended type"
cmake -S "$root" -B "$root/build-soft" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOORDEL_SOFT_EXTENDED=ON \
  -DKOORDEL_BUILD_UI=OFF >/dev/null
cmake --build "$root/build-soft" -j"$jobs"
(cd "$root/build-soft" && ctest --output-on-failure -j"$jobs")

echo "== number and transform tests on aarch64, under qemu-user"
"$root/tools/cross_aarch64.sh" "$root/build/tests/extended_compare"

# The Windows programs, cross-built with mingw-w64; their tests and koordel-batch.exe
# itself run under Wine, its files against the Linux build's byte for byte.
echo "== Windows build, tests under Wine"
"$root/tools/windows.sh"
(cd "$root/build-windows" && WINEPREFIX="$root/build-windows/wineprefix" WINEDEBUG=-all \
  ctest --output-on-failure -j"$jobs")
"$root/tools/windows_check.sh" "$root/build/src/batch/koordel-batch"
echo "== the Windows window under Wine on a virtual display, along the whole road"
"$root/tools/wine_window.sh" "$root/build-windows/window-road"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKOORDEL_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
(cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")

if [ -x "$root/tools/fuzz.sh" ]; then
  echo "== fuzz targets, ${KOORDEL_FUZZ_SECONDS:-15} s each"
  "$root/tools/fuzz.sh" "${KOORDEL_FUZZ_SECONDS:-15}"
fi
