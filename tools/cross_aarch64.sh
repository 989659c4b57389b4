#!/usr/bin/env bash
# Builds the core's tests for 64-bit ARM, where long double is not the x87 type and the
# software extended type is the one used, and runs them under qemu-user: the numbers
# and transforms must give the same doubles there. Installs what it needs from Debian's
# packages; GoogleTest is built for ARM from Debian's own sources (package googletest).
#   tools/cross_aarch64.sh [HOST_EXTENDED_COMPARE]
# builds in build-soft-arm/ (or $KOORDEL_ARM_BUILD). Given this machine's extended_compare,
# it also checks that both give the same digest of number reading and the transforms.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/tools/packages.sh"
install_missing cmake make g++-aarch64-linux-gnu qemu-user googletest
# The libraries the core links, for arm64, come from Debian's multiarch packages.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo dpkg --add-architecture arm64
fi
install_missing libacl1-dev:arm64 libxlsxwriter-dev:arm64 zlib1g-dev:arm64

build="${KOORDEL_ARM_BUILD:-$root/build-soft-arm}"
host_compare="${1:+$(realpath "$1")}"
toolchain="$root/tools/aarch64.cmake"
jobs="$(nproc)"

if [ ! -f "$build/gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$build/gtest" >/dev/null
  cmake --build "$build/gtest-build" -j"$jobs" >/dev/null
  cmake --install "$build/gtest-build" >/dev/null
fi

cmake -S "$root" -B "$build/koordel" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOORDEL_BUILD_UI=OFF -DGTest_DIR="$build/gtest/lib/cmake/GTest" >/dev/null
cmake --build "$build/koordel" -j"$jobs" --target arithmetic_tests formats_tests convert_tests export_tests extended_compare

# A test that hangs under the emulator fails the stage instead of stalling it.
run() { timeout 300 qemu-aarch64 -L /usr/aarch64-linux-gnu "$@"; }
cd "$build/koordel/tests"
# Of the list tests, those of numbers and list text: the rest are about processes,
# signals and locks, which qemu-user does not model faithfully, and are the same C++ on
# every CPU.
echo "-- arithmetic_tests and formats_tests (aarch64, qemu-user): numbers, list text, ordering"
for t in arithmetic_tests formats_tests; do
  KOORDEL_TEST_DATA="$root/tests/data" run "./$t" --gtest_brief=1 \
    --gtest_filter='*ExtendedArithmetic*:*FixedNumber*:*NumberToken*:*WholeToken*:*TextReader*:*ListReader*:*Ordering*:*WordReversal*'
done
for t in convert_tests export_tests; do
  echo "-- $t (aarch64, qemu-user)"
  KOORDEL_TEST_DATA="$root/tests/data" run "./$t" --gtest_brief=1
done

if [ -n "$host_compare" ]; then
  arm="$(run ./extended_compare --digest)"
  host="$("$host_compare" --digest)"
  echo "-- digest of number reading and transforms: aarch64 $arm, this machine $host"
  [ "$arm" = "$host" ] || { echo "aarch64 reads or converts to other doubles" >&2; exit 1; }
fi
