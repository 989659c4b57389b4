#!/usr/bin/env bash
# Sets everything up, builds, and starts the window. Working lists and output files
# are written to the folder you start it from. Without a display it shows the road of
# the test list through koordel-batch instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
( . "$root/tools/setup.sh" )
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/src/koordel"
fi

echo "Koordel's window needs a display (no DISPLAY or WAYLAND_DISPLAY is set)."
echo "Here is the road of the built-in test list through koordel-batch instead:"
demo="$(mktemp -d "${TMPDIR:-/tmp}/koordel-demo-XXXXXX")"
cd "$demo"
# The four city-system points that the window's TEST button writes.
printf '%s\r\n' "4" "    pp1111 116392.604   -3861.314 218.761" "  vrt_1234 117656.262   -3933.068 217.119" \
  "ctpp_321 117954.046   -3081.364 217.107" "     123 117374.396   -3271.661 217.114" >TEST_CKChel.txt
batch="$root/build/src/batch/koordel-batch"
echo
echo "\$ koordel-batch road --to msk TEST_CKChel.txt"
"$batch" road --to msk TEST_CKChel.txt
echo
echo "In $demo:"
ls -l
for f in TEST_CKChel.txt TEST_CKChel.txt_MCK742.txt TEST_CKChel.txt_MCK742.txt.csv TEST_CKChel.txt_MCK742.txt.akt; do
  echo
  echo "== $f"
  tr -d '\r' <"$f"
done
