#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a bounded time on a
# copy of its seed corpus (fuzz/corpus/<name>/), so that the corpus in the tree never
# grows. Exits non-zero when any target finds something; the input that did it is kept
# under <build folder>/fuzz-findings/.
#
#   tools/fuzz.sh [SECONDS]     seconds per target, 20 unless given
#
# KOORDEL_FUZZ_BUILD names the build folder (build-fuzz/ in the project by default).
set -euo pipefail
exec </dev/null

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]  (seconds per target, a whole number above 0)" >&2
  exit 2
fi
build="${KOORDEL_FUZZ_BUILD:-$root/build-fuzz}"
targets=(text_reader ordering export word_reversal)

# clang with libFuzzer; cmake, make and GoogleTest because configuring the project
# configures its tests too (and PROJ and SQLite, which koordel-batch links).
. "$root/tools/packages.sh"
install_missing clang libclang-rt-14-dev cmake make libgtest-dev libxlsxwriter-dev zlib1g-dev libxxhash-dev libproj-dev libsqlite3-dev

CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOORDEL_BUILD_FUZZ=ON -DKOORDEL_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target koordel_fuzz -j"$(nproc)"

work="$(mktemp -d "${TMPDIR:-/tmp}/koordel-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"

failed=()
for t in "${targets[@]}"; do
  corpus="$work/corpus-$t"
  mkdir -p "$corpus"
  cp -R "$root/fuzz/corpus/$t/." "$corpus/"
  log="$work/$t.log"
  status=0
  # Run in the scratch folder: libFuzzer writes crash-*, leak-* and timeout-* files
  # into the current directory unless told otherwise, and nothing may land in the tree.
  (cd "$work" && "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -timeout=30 -rss_limit_mb=2048 -dict="$root/fuzz/lists.dict" \
    -artifact_prefix="$findings/$t-" "$corpus") >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$t: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    failed+=("$t")
    echo "fuzz_$t: FINDING after ${runs:-?} inputs (exit $status); log follows"
    grep -v -E '^(#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED|RELOAD)|INFO:)' "$log" | tail -n 60 || true
    echo "fuzz_$t: the input is kept as $(grep -o "$findings/$t-[^ ]*" "$log" | tail -n 1)"
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "findings in: ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran ${seconds} s each without a finding"
