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
exec "$root/tools/demo.sh" "$root/build/src/batch/koordel-batch"
