#!/usr/bin/env bash
# The Qt window's presses against koordel-batch doing the same step on the same kind of
# catalogue: window_bench presses every button of the road offscreen, and the batch runs
# the command that does what the press does, its output into a file of the same folder.
# Prints, for each size, the milliseconds of each press, of its batch step (medians of
# $KOORDEL_BENCH_RUNS runs; the window once at ten million points), and their ratio, and
# the window's peak memory beside the size of the catalogue. One size at a
# time, so that a large run has the machine's memory to itself.
#
#   bench/window_road.sh                       # 100,000, 1,000,000 and 10,000,000 points
#   KOORDEL_BENCH_WINDOW_POINTS="100000 1000000" bench/window_road.sh
#
# Environment: KOORDEL_BENCH_BUILD         build folder (default: build-bench/ in the project)
#              KOORDEL_BENCH_RUNS          runs of each batch step, the median taken (default 3)
#              KOORDEL_BENCH_WINDOW_POINTS the sizes (default "100000 1000000 10000000")
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${KOORDEL_BENCH_BUILD:-$root/build-bench}"
runs="${KOORDEL_BENCH_RUNS:-3}"
sizes="${KOORDEL_BENCH_WINDOW_POINTS:-100000 1000000 10000000}"

echo "Building (Release, with the window) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOORDEL_BUILD_BENCH=ON -DKOORDEL_BUILD_UI=ON >/dev/null
cmake --build "$build" -j8 --target koordel_catalogue koordel-batch window_bench >/dev/null
catalogue="$build/bench/koordel_catalogue"
window="$build/bench/window_bench"
batch="$(find "$build" -type f -name koordel-batch -perm -u+x | head -n 1)"
[ -n "$batch" ] || { echo "koordel-batch was not built" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/koordel-window.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Milliseconds of one run of the command, its standard output into $work/out.
ms() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/out" 2>/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Each press with the batch command that does its step: loading has none; ordering is
# `order` of the catalogue; the conversion orders the catalogue again, as the window's
# does; the exports read the list the press exports.
steps=(Button2 Button10 Button11 Button5 Button4 Button12 Button6 Button7)
declare -A what=(
  [Button2]="order RAW" [Button10]="export --as csv ORDERED" [Button11]="export --as dxf ORDERED"
  [Button5]="convert --to msk RAW" [Button4]="export --as txt CONVERTED" [Button12]="export --as akt CONVERTED"
  [Button6]="export --as csv CONVERTED" [Button7]="export --as dxf CONVERTED")

for n in $sizes; do
  raw="$work/raw.txt" ordered="$work/ordered.txt" converted="$work/converted.txt"
  "$catalogue" "$n" >"$raw"
  "$batch" order "$raw" >"$ordered" 2>/dev/null
  "$batch" convert --to msk "$raw" >"$converted" 2>/dev/null
  declare -A batch_ms=()
  for s in "${steps[@]}"; do
    args=${what[$s]}
    args=${args/RAW/$raw}
    args=${args/ORDERED/$ordered}
    args=${args/CONVERTED/$converted}
    times=""
    # shellcheck disable=SC2086
    for ((r = 0; r < runs; r++)); do times+=" $(ms "$batch" $args)"; done
    batch_ms[$s]=$(echo $times | median)
  done
  size_mib=$(($(stat -c %s "$raw") / 1048576))
  rm -f "$raw" "$ordered" "$converted" "$work/out"
  # The window as often as the batch below ten million points, once at ten million.
  wruns=$runs
  [ "$n" -lt 10000000 ] || wruns=1
  : >"$work/window.txt"
  for ((r = 0; r < wruns; r++)); do
    (cd "$work" && QT_QPA_PLATFORM=offscreen "$window" "$n" >"$work/run.txt" 2>/dev/null) ||
      { echo "window_bench $n failed:" >&2; cat "$work/run.txt" >&2; exit 1; }
    cat "$work/run.txt" >>"$work/window.txt"
  done
  echo
  echo "$n points, catalogue $size_mib MiB, load average $(cut -d' ' -f1 /proc/loadavg)"
  printf "  %-9s %9s %9s %7s   %s\n" press window batch ratio "batch step"
  load=$(awk '$1 == "Button1" { print $2 }' "$work/window.txt" | median)
  printf "  %-9s %6s ms %9s %7s   %s\n" Button1 "$load" "" "" "(loading: no batch step)"
  for s in "${steps[@]}"; do
    w=$(awk -v s="$s" '$1 == s { print $2 }' "$work/window.txt" | median)
    b=${batch_ms[$s]}
    ratio=$(awk -v w="$w" -v b="$b" 'BEGIN { printf "%.2f", w / (b > 0 ? b : 1) }')
    step=${what[$s]}
    step=${step/RAW/catalogue}
    step=${step/ORDERED/ordered list}
    step=${step/CONVERTED/converted list}
    printf "  %-9s %6s ms %6s ms %6sx   %s\n" "$s" "$w" "$b" "$ratio" "$step"
  done
  peak=$(awk '$1 == "peak" && $2 == "RSS" { print $3 }' "$work/window.txt" | sort -n | tail -n 1)
  echo "  peak RSS of the window: $peak MiB (the catalogue + $((peak - size_mib)) MiB), the highest of $wruns runs"
done
