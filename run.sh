#!/usr/bin/env bash
# Sets everything up, builds, and starts the window. Working lists and output files
# are written to the folder you start it from.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
( . "$root/tools/setup.sh" )
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Koordel is a desktop program and needs a display (no DISPLAY or WAYLAND_DISPLAY is set)." >&2
  echo "Start it from a desktop session, or run ./test.sh to run the tests without one." >&2
  exit 1
fi
exec "$root/build/src/koordel"
