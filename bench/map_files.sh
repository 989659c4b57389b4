#!/usr/bin/env bash
# The map files against the plain CSV export, with farm-bench: export --as geojson of a
# converted list of a million points against export --as csv of the same list, the two
# run in turn, and the median ratio of their wall times against the target of 3x. PROJ
# places every point (about 0.6 µs a point on one CPU here, the datum shift's two
# geocentric conversions the most of it), so the ratio falls as CPUs are added and the
# blocks of the list go side by side. The KML, the WGS 84 CSV and the GeoPackage are
# timed alone, for the record. A missed target is a result, not an error: exit 0.
#
#   bench/map_files.sh
#
# Environment: KOORDEL_BENCH_BUILD   build folder (default: build-bench/ in the project)
#              KOORDEL_BENCH_POINTS  points in the list (default 1000000)
#              KOORDEL_BENCH_RUNS    runs of each command (default 10)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${KOORDEL_BENCH_BUILD:-$root/build-bench}"
points="${KOORDEL_BENCH_POINTS:-1000000}"
runs="${KOORDEL_BENCH_RUNS:-10}"

. "$root/tools/packages.sh"
install_missing cmake g++ make libgtest-dev libbenchmark-dev libxlsxwriter-dev zlib1g-dev libxxhash-dev libproj-dev \
  libsqlite3-dev
command -v farm-bench >/dev/null || { echo "map_files.sh: farm-bench is not here" >&2; exit 1; }

echo "Building (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOORDEL_BUILD_BENCH=ON -DKOORDEL_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j8 --target koordel_catalogue koordel-batch >/dev/null
batch="$(find "$build" -type f -name koordel-batch -perm -u+x | head -n 1)"

work="$(mktemp -d "${TMPDIR:-/tmp}/koordel-map.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/koordel_catalogue" "$points" >"$work/raw.txt"
# A list converted to MSK 74-2: its name tells the system.
list="$work/list_MCK742.txt"
"$batch" convert --to msk "$work/raw.txt" >"$list"
echo "A converted list of $points points, $(($(stat -c %s "$list") / 1024)) KiB"

# The output goes to /dev/null, so that a pipe's cost is not timed with it.
quiet() { echo "sh -c 'exec $batch export $* $list >/dev/null'"; }
echo
echo "== export --as geojson (A) against export --as csv (B)"
report="$work/geojson.txt"
farm-bench -n "$runs" --timeout 600 --vs "$(quiet --as csv)" -- sh -c "exec $batch export --as geojson $list >/dev/null" |
  tee "$report"
for as in "--as kml" "--as csv --wgs84" "--as gpkg"; do
  echo
  echo "== export $as"
  farm-bench -n 3 --timeout 600 -- sh -c "exec $batch export $as $list >/dev/null" | grep -E 'wall s|cpu s|peak'
done

# The median of the pairs' wall-time ratio: the middle column of its line.
ratio="$(awk '$1 == "A/B" && $2 == "wall" {print $4}' "$report")"
echo
echo "export --as geojson / export --as csv, wall, median of $runs pairs: ${ratio}x ($(nproc) CPUs)"
if awk -v r="$ratio" 'BEGIN {exit !(r <= 3)}'; then
  echo "PASS  export --as geojson within 3x export --as csv, $points points"
else
  echo "MISS  export --as geojson within 3x export --as csv, $points points"
fi
