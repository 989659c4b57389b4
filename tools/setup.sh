#!/usr/bin/env bash
# Installs what building and testing Koordel needs from Debian's packages, skipping
# what is already there, then configures and builds in build/.
# Sourced by run.sh and test.sh with `root` set to the project folder.
set -euo pipefail
. "$root/tools/packages.sh"

install_missing cmake g++ make qt6-base-dev qt6-svg-dev qt6-translations-l10n libgtest-dev libacl1-dev fonts-dejavu-core python3 python3-ezdxf \
  libxlsxwriter-dev zlib1g-dev libxxhash-dev libproj-dev libsqlite3-dev python3-openpyxl desktop-file-utils groff-base dpkg-dev file \
  "${KOORDEL_EXTRA_PACKAGES[@]:-}"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KOORDEL_CMAKE_ARGS:-} >/dev/null
cmake --build "$root/build" -j"$(nproc)"
