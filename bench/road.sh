#!/usr/bin/env bash
# koordel-batch timed end to end against yardsticks: `cat` of the same file (reading it
# at all), koordel_floor (the least work that writes the same bytes, bench/floor.cpp),
# `dd` writing the road's bytes with one fdatasync, and PROJ's `cct` doing the same
# affine. Prints medians, the ratios, peak memory of every command at two sizes and
# PASS/MISS lines for the targets. A missed target is a result, not an error: the script
# still exits 0.
#
#   bench/road.sh
#
# Environment: KOORDEL_BENCH_BUILD  build folder (default: build-bench/ in the project)
#              KOORDEL_BENCH_RUNS   runs of each command (default 5)
#              KOORDEL_BENCH_POINTS points in the big catalogue (default 1000000)
#              KOORDEL_BENCH_HUGE   points in a second, huge catalogue (say 10000000);
#                                   none by default, since it is slow; also the road in
#                                   place at that size
#              KOORDEL_BENCH_ODD    0: no rows for odd inputs, in place, and many small
#                                   files (default 1)
#              KOORDEL_BENCH_WINDOW set: then also bench/window_road.sh, the Qt window's
#                                   presses against the batch (built with the window in
#                                   $KOORDEL_BENCH_WINDOW_BUILD, default build-bench-window/)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${KOORDEL_BENCH_BUILD:-$root/build-bench}"
runs="${KOORDEL_BENCH_RUNS:-5}"
points="${KOORDEL_BENCH_POINTS:-1000000}"
huge="${KOORDEL_BENCH_HUGE:-}"
small=10000

# City system to MSK 74-2; cct's affine is X' = xoff + s11 X + s12 Y, Y' = yoff + s21 X + s22 Y.
affine=(+proj=affine
  +xoff=476823.7959288957 +s11=0.9999292286 +s12=0.0066770572
  +yoff=2330415.0851960499 +s21=-0.0066806036 +s22=0.9999243809)

# --- tools ------------------------------------------------------------------------------

# Debian packages behind each tool; only the missing ones are installed.
. "$root/tools/packages.sh"
install_missing cmake g++ make libgtest-dev libbenchmark-dev libxlsxwriter-dev zlib1g-dev libxxhash-dev libproj-dev libsqlite3-dev proj-bin time util-linux

# The window is not needed here, so Qt stays out of the build.
echo "Building (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOORDEL_BUILD_BENCH=ON -DKOORDEL_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target koordel_catalogue koordel_odd_catalogue koordel_floor koordel-batch >/dev/null
catalogue="$build/bench/koordel_catalogue"
odd="$build/bench/koordel_odd_catalogue"
floor="$build/bench/koordel_floor"
batch="$(find "$build" -type f -name koordel-batch -perm -u+x | head -n 1)"
[ -n "$batch" ] || { echo "koordel-batch was not built" >&2; exit 1; }

# --- data -------------------------------------------------------------------------------

work="$(mktemp -d "${TMPDIR:-/tmp}/koordel-road.XXXXXX")"
trap 'rm -rf "$work"' EXIT
sizes=("$small" "$points")
[ -z "$huge" ] || sizes+=("$huge")
for n in "${sizes[@]}"; do
  "$catalogue" "$n" >"$work/raw_$n.txt"
  "$batch" order "$work/raw_$n.txt" >"$work/ordered_$n.txt"
done
big="$work/raw_$points.txt"
echo "Catalogues: ${sizes[*]} points; $(($(stat -c %s "$big") / 1024)) KiB at $points, in $work"

# The floor is a yardstick only if it writes the very bytes of the command it stands for.
for n in "${sizes[@]}"; do
  cmp -s <("$batch" convert --to msk "$work/raw_$n.txt") <("$floor" convert "$work/raw_$n.txt") ||
    { echo "koordel_floor convert and koordel-batch convert differ on $n points" >&2; exit 1; }
  cmp -s "$work/ordered_$n.txt" <("$floor" order "$work/raw_$n.txt") ||
    { echo "koordel_floor order and koordel-batch order differ on $n points" >&2; exit 1; }
  for as in csv akt dxf; do
    cmp -s <("$batch" export --as "$as" "$work/ordered_$n.txt") <("$floor" "$as" "$work/ordered_$n.txt") ||
      { echo "koordel_floor $as and koordel-batch export --as $as differ on $n points" >&2; exit 1; }
  done
done
echo "koordel_floor writes the same bytes as koordel-batch convert, order and export --as csv|akt|dxf at every size"

# --- timing -----------------------------------------------------------------------------

# The road replaces its input with the ordered list and writes its outputs next to it
# and into the current folder: a fresh copy in a folder of its own for every run.
fresh_road() { rm -rf "$work/road" && mkdir "$work/road" && cp "$work/raw_$1.txt" "$work/road/in.txt"; }
# dd's yardstick: the same bytes as all the road's files, written with one fdatasync.
declare -A road_bytes
for n in "$points" $huge; do
  fresh_road "$n"
  (cd "$work/road" && "$batch" road --to msk in.txt >/dev/null)
  cat "$work/road"/* >"$work/road_bytes_$n.txt"
  road_bytes[$n]=$(stat -c %s "$work/road_bytes_$n.txt")
done
rm -rf "$work/road"

# Each kind of run in its own function, so that rounds can interleave them: a slow
# spell on the machine then hits every command alike.
on_one() { taskset -c 0 "$@"; }
run_cat() { cat "$1" >/dev/null; }
run_cct() { cct -s 1 -c 2,3,4 -t 0 -d 3 "${affine[@]}" "$1" >/dev/null; }
run_convert() { "$batch" convert --to msk "$1" >/dev/null; }
run_floor() { "$floor" convert "$1" >/dev/null; }
run_order() { "$batch" order "$1" >/dev/null; }
run_floor_order() { "$floor" order "$1" >/dev/null; }
run_csv() { "$batch" export --as csv "${1/raw_/ordered_}" >/dev/null; }
run_floor_csv() { "$floor" csv "${1/raw_/ordered_}" >/dev/null; }
run_akt() { "$batch" export --as akt "${1/raw_/ordered_}" >/dev/null; }
run_floor_akt() { "$floor" akt "${1/raw_/ordered_}" >/dev/null; }
run_dxf() { "$batch" export --as dxf "${1/raw_/ordered_}" >/dev/null; }
run_floor_dxf() { "$floor" dxf "${1/raw_/ordered_}" >/dev/null; }
run_xlsx() { "$batch" export --as xlsx "${1/raw_/ordered_}" >/dev/null; }
run_convert_1() { on_one "$batch" convert --to msk "$1" >/dev/null; }
run_floor_1() { on_one "$floor" convert "$1" --jobs 1 >/dev/null; }
run_road() { (cd "$work/road" && "$batch" road --to msk in.txt >/dev/null); }
run_dd() { dd if="${1/raw_/road_bytes_}" of="$work/dd_out" bs=1M conv=fdatasync status=none; }
# The same number of bytes from /dev/zero: the write alone, with nothing to read (the
# road's bytes at ten million points need not all be in the page cache).
run_dd0() {
  local n="${1##*raw_}"
  dd if=/dev/zero of="$work/dd_out" bs=64K count=$(((road_bytes[${n%.txt}] + 65535) / 65536)) conv=fdatasync status=none
}

# ns NAME FILE: the run's time in nanoseconds. Inside $(...) a failure ends that
# subshell, and so the script.
ns() {
  local start end
  if [ "$1" = road ]; then
    local n="${2##*raw_}"
    fresh_road "${n%.txt}"
  fi
  start=$(date +%s%N)
  "run_$1" "$2" || { echo "failed: $1 $2" >&2; exit 1; }
  end=$(date +%s%N)
  echo $((end - start))
}

cat "$big" >/dev/null  # into the page cache before anything is timed
# name@size pairs, timed in rounds.
jobs_=()
for name in cat cct convert floor order floor_order csv floor_csv akt floor_akt dxf floor_dxf xlsx convert_1 floor_1 road dd dd0; do jobs_+=("$name@$points"); done
[ -z "$huge" ] || for name in cat convert floor road dd dd0; do jobs_+=("$name@$huge"); done
declare -A samples
for ((round = 1; round <= runs; ++round)); do
  for job in "${jobs_[@]}"; do
    samples[$job]+="$(ns "${job%@*}" "$work/raw_${job#*@}.txt") "
  done
done
rm -rf "$work/road" "$work/dd_out"

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { awk -v ns="$1" 'BEGIN {printf "%.3f s", ns / 1e9}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# verdict CONDITION TEXT: PASS or MISS, by awk's reading of the condition.
verdict() { if awk "BEGIN {exit !($1)}"; then echo "PASS  $2"; else echo "MISS  $2"; fi; }

declare -A labels=([cat]="cat FILE" [cct]="cct (PROJ affine)" [convert]="koordel-batch convert --to msk"
  [floor]="koordel_floor convert" [order]="koordel-batch order" [floor_order]="koordel_floor order"
  [csv]="koordel-batch export --as csv" [floor_csv]="koordel_floor csv"
  [akt]="koordel-batch export --as akt" [floor_akt]="koordel_floor akt"
  [dxf]="koordel-batch export --as dxf" [floor_dxf]="koordel_floor dxf"
  [xlsx]="koordel-batch export --as xlsx"
  [convert_1]="convert, taskset -c 0" [floor_1]="koordel_floor convert, one CPU"
  [road]="koordel-batch road --to msk" [dd]="dd conv=fdatasync, road's bytes"
  [dd0]="dd conv=fdatasync, as many zeros")
declare -A med
echo
echo "Medians of $runs interleaved runs ($(nproc) CPUs):"
for job in "${jobs_[@]}"; do
  med[$job]=$(median "${samples[$job]}")
  printf '  %-38s %10s points %10s\n' "${labels[${job%@*}]}" "${job#*@}" "$(seconds "${med[$job]}")"
done
for n in "$points" $huge; do echo "  (the road writes $((road_bytes[$n] / 1024)) KiB in 8 files at $n points)"; done

# Peak resident memory in KiB, as GNU time reports it, of each command at each size.
peak() { /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null && cat "$work/rss"; }
peak_road() {
  rm -rf "$work/road" && mkdir "$work/road" && cp "$work/raw_$1.txt" "$work/road/in.txt"
  (cd "$work/road" && peak "$batch" road --to msk in.txt)
  rm -rf "$work/road"
}
declare -A rss
for n in "${sizes[@]}"; do
  rss[order@$n]=$(peak "$batch" order "$work/raw_$n.txt")
  rss[convert@$n]=$(peak "$batch" convert --to msk "$work/raw_$n.txt")
  rss[csv@$n]=$(peak "$batch" export --as csv "$work/ordered_$n.txt")
  rss[xlsx@$n]=$(peak "$batch" export --as xlsx "$work/ordered_$n.txt")
  rss[road@$n]=$(peak_road "$n")
done
echo
echo "Peak memory (max RSS, KiB):"
printf '  %-16s' command
for n in "${sizes[@]}"; do printf ' %12s' "$n"; done
echo
for c in order convert csv xlsx road; do
  printf '  %-16s' "$c"
  for n in "${sizes[@]}"; do printf ' %12s' "${rss[$c@$n]:--}"; done
  echo
done

r() { ratio "${med[$1]}" "${med[$2]}"; }
echo
echo "Ratios:"
printf '  %-52s %8s\n' "convert / floor, all CPUs, $points" "$(r "convert@$points" "floor@$points")"
[ -z "$huge" ] || printf '  %-52s %8s\n' "convert / floor, all CPUs, $huge" "$(r "convert@$huge" "floor@$huge")"
printf '  %-52s %8s\n' "convert / floor, one CPU (taskset -c 0), $points" "$(r "convert_1@$points" "floor_1@$points")"
printf '  %-52s %8s\n' "order / floor order, all CPUs, $points" "$(r "order@$points" "floor_order@$points")"
for as in csv akt dxf; do
  printf '  %-52s %8s\n' "export --as $as / floor $as, all CPUs, $points" "$(r "$as@$points" "floor_$as@$points")"
done
# A workbook has no floor of its own: it is set beside the CSV of the same list.
printf '  %-52s %8s\n' "export --as xlsx / export --as csv, $points" "$(r "xlsx@$points" "csv@$points")"
printf '  %-52s %8s\n' "convert / cat, $points" "$(r "convert@$points" "cat@$points")"
[ -z "$huge" ] || printf '  %-52s %8s\n' "convert / cat, $huge" "$(r "convert@$huge" "cat@$huge")"
printf '  %-52s %8s\n' "road / dd of its bytes (conv=fdatasync), $points" "$(r "road@$points" "dd@$points")"
[ -z "$huge" ] || printf '  %-52s %8s\n' "road / dd of its bytes (conv=fdatasync), $huge" "$(r "road@$huge" "dd@$huge")"
for n in "$points" $huge; do
  printf '  %-52s %8s\n' "road / dd of as many zeros (conv=fdatasync), $n" "$(r "road@$n" "dd0@$n")"
done
printf '  %-52s %8s\n' "cct / convert, $points" "$(r "cct@$points" "convert@$points")"

largest="${sizes[-1]}"
echo
echo "Targets:"
verdict "$(r "convert@$largest" "floor@$largest") <= 1.5" "convert within 1.5x the floor, all CPUs, $largest points"
verdict "$(r "convert_1@$points" "floor_1@$points") <= 1.5" "convert within 1.5x the floor on one CPU, $points points"
verdict "$(r "convert@$largest" "cat@$largest") <= 8" "convert within 8x cat, $largest points"
verdict "$(r "cct@$points" "convert@$points") >= 20" "convert at least 20x faster than cct, $points points"
verdict "$(r "order@$points" "floor_order@$points") <= 1.5" "order within 1.5x the floor, $points points"
for as in csv akt dxf; do
  verdict "$(r "$as@$points" "floor_$as@$points") <= 1.5" "export --as $as within 1.5x the floor, $points points"
done
verdict "${med[xlsx@$points]} <= 2000000000" "export --as xlsx within 2 s, $points points"
for n in "$points" $huge; do
  verdict "$(r "road@$n" "dd@$n") <= 1.3" "road within 1.3x dd of its bytes (conv=fdatasync), $n points"
  verdict "$(r "road@$n" "dd0@$n") <= 1.3" "road within 1.3x dd of as many zeros (conv=fdatasync), $n points"
done
for c in order convert csv xlsx road; do
  at="$largest"
  [ -n "${rss[$c@$at]:-}" ] || at="$points"
  growth=$((rss[$c@$at] - rss[$c@$small]))
  verdict "$growth <= 16384" "$c: peak memory at $at points within 16 MiB of that at $small ($growth KiB more)"
done

# The Qt window's presses against the same batch steps (bench/window_road.sh): it needs
# the window built, so it runs only when asked for.
if [ -n "${KOORDEL_BENCH_WINDOW:-}" ]; then
  echo
  echo "The Qt window against koordel-batch:"
  KOORDEL_BENCH_BUILD="${KOORDEL_BENCH_WINDOW_BUILD:-$root/build-bench-window}" "$here/window_road.sh"
fi

# --- odd inputs, in place, many small files ---------------------------------------------

[ "${KOORDEL_BENCH_ODD:-1}" != 0 ] || exit 0

# One run each under GNU time: peak memory against the 64 MiB that any input may take,
# wall time beside it. The road's bytes are those of the program before the change that
# streamed these inputs; the tests in tests/batch/memory_test.cpp hold them to that.
limit_kib=$((64 * 1024))
declare -a odd_rows=()
# odd_row NAME FOLDER [AS_USER]: the road on FOLDER/in.txt, as the unprivileged user
# with AS_USER (for a folder that takes no new file, where root would still add files).
odd_row() {
  local name="$1" folder="$2" who=()
  [ -z "${3:-}" ] || who=(setpriv --reuid 65534 --regid 65534 --clear-groups)
  (cd "$folder" && HOME="$work/nobody" XDG_STATE_HOME="$work/nobody/state" TMPDIR="$work/nobody" \
    /usr/bin/time -f "%M %e" -o "$work/odd_rss" "${who[@]}" "$work/kb" road --to msk in.txt >/dev/null 2>&1) || true
  read -r kib secs <"$work/odd_rss"
  odd_rows+=("$(printf '  %-44s %10s KiB %8s s %6s   %s' "$name" "$kib" "$secs" "$(ratio "$kib" "$limit_kib")" \
    "$(verdict "$kib <= $limit_kib" "")")")
}
# A copy of the program that the unprivileged user reaches, and a home for its notes.
mkdir -p "$work/nobody" && cp "$batch" "$work/kb" && chmod 755 "$work" "$work/kb" && chown 65534:65534 "$work/nobody"

fresh_odd() { rm -rf "$work/odd" && mkdir "$work/odd" && "$@" >"$work/odd/in.txt"; }
fresh_odd "$odd" ctrlz 10000000 && odd_row "Ctrl-Z half-way, 10,000,000 points" "$work/odd"
fresh_odd "$odd" blanks 300000000 && odd_row "300 MB of blank lines, then a point" "$work/odd"
fresh_odd "$odd" long-line 200000000 && odd_row "one line of 200 MB" "$work/odd"
fresh_odd true && truncate -s 2G "$work/odd/in.txt" && odd_row "a 2 GB sparse file" "$work/odd"
# In place: the road's files are there already and the user's, in a folder of root's.
in_place() {
  rm -rf "$work/odd" && mkdir "$work/odd" && cp "$work/raw_$1.txt" "$work/odd/in.txt"
  (cd "$work/odd" && "$batch" road --to msk in.txt >/dev/null)
  cp "$work/raw_$1.txt" "$work/odd/in.txt" && chown 65534:65534 "$work/odd"/* && chmod 755 "$work/odd"
  odd_row "in place, $1 points" "$work/odd" nobody
}
if [ "$(id -u)" -eq 0 ]; then
  in_place "$points"
  [ -z "$huge" ] || in_place "$huge"
fi
rm -rf "$work/odd"

# Many small files: one road over 1,000 lists of 50 points, against a copy of each
# list's eight road files with every file synced (cp, then sync -d), one list at a time.
"$catalogue" 50 >"$work/small.txt"
rm -rf "$work/many" && mkdir -p "$work/many/lists" "$work/many/made"
for i in $(seq 1 1000); do cp "$work/small.txt" "$work/many/lists/f$i.txt"; done
(cd "$work/many/made" && cp ../lists/f1.txt . && "$batch" road --to msk f1.txt >/dev/null)
road_many() {
  rm -rf "$work/many/road" && cp -r "$work/many/lists" "$work/many/road"
  local start end
  start=$(date +%s%N)
  (cd "$work/many/road" && "$batch" road --to msk f*.txt >/dev/null)
  end=$(date +%s%N)
  echo $((end - start))
}
cp_many() {
  rm -rf "$work/many/cp" && mkdir "$work/many/cp"
  local start end i
  start=$(date +%s%N)
  for i in $(seq 1 1000); do
    mkdir "$work/many/cp/$i" && cp "$work/many/made"/* "$work/many/cp/$i/" && sync -d "$work/many/cp/$i"/*
  done
  end=$(date +%s%N)
  echo $((end - start))
}
many_road="" many_cp=""
for ((round = 1; round <= 3; ++round)); do
  many_road+="$(road_many) "
  many_cp+="$(cp_many) "
done
mr=$(median "$many_road") mc=$(median "$many_cp")
rm -rf "$work/many"

echo
echo "Odd inputs and in place: one road each, peak memory against 64 MiB:"
printf '  %-44s %14s %10s %6s\n' input "max RSS" wall "/64MiB"
printf '%s\n' "${odd_rows[@]}"
echo
echo "Many small files (medians of 3):"
printf '  %-52s %10s\n' "road --to msk over 1,000 lists of 50 points" "$(seconds "$mr")"
printf '  %-52s %10s\n' "cp and sync -d of each list's 8 files, 1,000 times" "$(seconds "$mc")"
printf '  %-52s %10s\n' "road / synced cp" "$(ratio "$mr" "$mc")"
verdict "$(ratio "$mr" "$mc") <= 1.1" "road over 1,000 small lists within 1.1x a synced cp of their files"
