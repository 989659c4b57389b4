#!/usr/bin/env bash
# The road of one big catalogue, timed end to end against two yardsticks: `cat` of the
# same file (reading it at all, the floor) and PROJ's `cct` doing the same affine
# transform. Prints medians, ratios, peak memory and PASS/MISS lines for the targets.
# A missed target is a result, not an error: the script still exits 0.
#
#   bench/road.sh
#
# Environment: KOORDEL_BENCH_BUILD  build folder (default: build-bench/ in the project)
#              KOORDEL_BENCH_RUNS   runs of each command (default 5)
#              KOORDEL_BENCH_POINTS points in the big catalogue (default 1000000)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${KOORDEL_BENCH_BUILD:-$root/build-bench}"
runs="${KOORDEL_BENCH_RUNS:-5}"
points="${KOORDEL_BENCH_POINTS:-1000000}"
small=10000

# City system to MSK 74-2; cct's affine is X' = xoff + s11 X + s12 Y, Y' = yoff + s21 X + s22 Y.
affine=(+proj=affine
  +xoff=476823.7959288957 +s11=0.9999292286 +s12=0.0066770572
  +yoff=2330415.0851960499 +s21=-0.0066806036 +s22=0.9999243809)

# --- tools ------------------------------------------------------------------------------

# Debian packages behind each tool; only the missing ones are installed.
. "$root/tools/packages.sh"
install_missing cmake g++ make libgtest-dev libbenchmark-dev libxlsxwriter-dev proj-bin time

# The window is not needed here, so Qt stays out of the build.
echo "Building (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOORDEL_BUILD_BENCH=ON -DKOORDEL_BUILD_UI=OFF >/dev/null
targets=(koordel_catalogue)
have_batch=0
if [ -f "$root/src/batch/CMakeLists.txt" ]; then
  targets+=(koordel-batch)
  have_batch=1
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
catalogue="$build/bench/koordel_catalogue"
batch=""
if [ "$have_batch" -eq 1 ]; then
  batch="$(find "$build" -type f -name koordel-batch -perm -u+x | head -n 1)"
  [ -n "$batch" ] || have_batch=0
fi

# --- data -------------------------------------------------------------------------------

work="$(mktemp -d "${TMPDIR:-/tmp}/koordel-road.XXXXXX")"
trap 'rm -rf "$work"' EXIT
big="$work/catalogue_${points}.txt"
little="$work/catalogue_${small}.txt"
"$catalogue" "$points" >"$big"
"$catalogue" "$small" >"$little"
echo "Catalogue: $points points, $(($(stat -c %s "$big") / 1024)) KiB, in $work"
cat "$big" >/dev/null  # into the page cache before anything is timed

# --- timing -----------------------------------------------------------------------------

# Each kind of run in its own function, so that rounds can interleave them: a slow
# spell on the machine then hits every command alike.
run_cat() { cat "$big" >/dev/null; }
run_cct() { cct -s 1 -c 2,3,4 -t 0 -d 3 "${affine[@]}" "$big" >/dev/null; }
run_convert() { "$batch" convert --to msk "$big" >/dev/null; }
# The road replaces its input with the ordered list and writes its outputs next to it
# and into the current folder: a fresh copy in a folder of its own for every run.
run_road() {
  rm -rf "$work/road" && mkdir "$work/road" && cp "$big" "$work/road/in.txt"
  local start end
  start=$(date +%s%N)
  (cd "$work/road" && "$batch" road --to msk in.txt >/dev/null) || { echo "failed: koordel-batch road" >&2; exit 1; }
  end=$(date +%s%N)
  echo $((end - start))
}

# Both run inside $(...): a failure ends that subshell, and so the script.
timed() {
  local start end
  start=$(date +%s%N)
  "$@" || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $((end - start))
}

names=(cat cct)
if [ "$have_batch" -eq 1 ]; then names+=(convert road); fi
declare -A samples
for ((round = 1; round <= runs; ++round)); do
  for name in "${names[@]}"; do
    if [ "$name" = road ]; then
      ns=$(run_road)
    else
      ns=$(timed "run_$name")
    fi
    samples[$name]+="$ns "
  done
done
rm -rf "$work/road"

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { awk -v ns="$1" 'BEGIN {printf "%.3f s", ns / 1e9}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", a / b}'; }
# verdict CONDITION TEXT: PASS or MISS, by awk's reading of the condition.
verdict() { if awk "BEGIN {exit !($1)}"; then echo "PASS  $2"; else echo "MISS  $2"; fi; }

declare -A med
echo
echo "Medians of $runs runs, $points points:"
declare -A labels=([cat]="cat FILE" [cct]="cct (PROJ affine)" [convert]="koordel-batch convert --to msk" [road]="koordel-batch road --to msk")
for name in "${names[@]}"; do
  med[$name]=$(median "${samples[$name]}")
  per=$(awk -v ns="${med[$name]}" -v n="$points" 'BEGIN {printf "%.2f M points/s", n / (ns / 1e9) / 1e6}')
  printf '  %-32s %10s   %s\n' "${labels[$name]}" "$(seconds "${med[$name]}")" "$per"
done

if [ "$have_batch" -eq 0 ]; then
  echo
  echo "koordel-batch is not built (no src/batch/CMakeLists.txt or no koordel-batch target):"
  echo "SKIP  convert, road, memory and the targets"
  exit 0
fi

# The same points must come out of both, or the race means nothing: the first thousand
# are compared to the millimetre.
agree=$(paste -d ' ' \
  <("$batch" convert --to msk "$big" | sed -n '2,1001p' | awk '{print $(NF - 2), $(NF - 1)}') \
  <(head -n 1001 "$big" | cct -s 1 -c 2,3,4 -t 0 -d 3 "${affine[@]}" | awk '{print $1, $2}') |
  awk 'function abs(v) {return v < 0 ? -v : v}
       NF == 4 && abs($1 - $3) <= 0.0015 && abs($2 - $4) <= 0.0015 {n++}
       END {print n + 0}')
echo "  koordel-batch and cct agree to the millimetre on $agree of the first 1000 points"

# Peak resident memory in KiB, as GNU time reports it.
peak() { /usr/bin/time -f %M -o "$work/rss" "$batch" convert --to msk "$1" >/dev/null && cat "$work/rss"; }
rss_small=$(peak "$little")
rss_big=$(peak "$big")
echo
echo "Peak memory (max RSS) of koordel-batch convert:"
printf '  %9s points: %8s KiB\n' "$small" "$rss_small" "$points" "$rss_big"

vs_cct=$(ratio "${med[cct]}" "${med[convert]}")
vs_cat=$(ratio "${med[convert]}" "${med[cat]}")
road_vs_cat=$(ratio "${med[road]}" "${med[cat]}")
growth=$((rss_big - rss_small))
echo
echo "Ratios:"
echo "  cct / convert:  ${vs_cct}x   (convert is that many times faster than cct)"
echo "  convert / cat:  ${vs_cat}x   (convert takes that many times the time of cat)"
echo "  road / cat:     ${road_vs_cat}x"
echo "  memory, $points minus $small points: $growth KiB"
echo
echo "Targets:"
verdict "$vs_cct >= 20" "koordel-batch convert at least 20x faster than cct (${vs_cct}x)"
verdict "$vs_cat <= 30" "koordel-batch convert within 30x the time of cat (${vs_cat}x)"
verdict "$growth <= 2048 && $growth >= -2048" "peak memory the same within 2 MiB at $small and $points points ($growth KiB apart)"
