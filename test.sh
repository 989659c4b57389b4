#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the suite, the same suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a short
# bounded time. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
KOORDEL_EXTRA_PACKAGES=(clang libclang-rt-14-dev)
. "$root/tools/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== tests"
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKOORDEL_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
(cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")

if [ -x "$root/tools/fuzz.sh" ]; then
  echo "== fuzz targets, ${KOORDEL_FUZZ_SECONDS:-15} s each"
  "$root/tools/fuzz.sh" "${KOORDEL_FUZZ_SECONDS:-15}"
fi
