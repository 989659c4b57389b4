#!/usr/bin/env bash
# Renders the PNG sizes of the icon from koordel.svg (rsvg-convert, from Debian's
# librsvg2-bin). The PNGs are kept in the repository, so that building and installing
# need no SVG renderer; run this after changing the drawing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$here/koordel.svg" --output "$here/koordel-$size.png"
done
