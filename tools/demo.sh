#!/usr/bin/env bash
# The road of the built-in test list through koordel-batch, in a new folder under
# $TMPDIR (or /tmp), which is left for a look afterwards: what ./run.sh shows where
# there is no display.
#   tools/demo.sh [KOORDEL_BATCH]
# The program defaults to build/src/batch/koordel-batch.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
batch="$(realpath "${1:-$root/build/src/batch/koordel-batch}")"
demo="$(mktemp -d "${TMPDIR:-/tmp}/koordel-demo-XXXXXX")"
cd "$demo"
# The four city-system points that the window's TEST button writes.
printf '%s\r\n' "4" "    pp1111 116392.604   -3861.314 218.761" "  vrt_1234 117656.262   -3933.068 217.119" \
  "ctpp_321 117954.046   -3081.364 217.107" "     123 117374.396   -3271.661 217.114" >TEST_CKChel.txt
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
