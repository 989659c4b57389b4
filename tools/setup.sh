#!/usr/bin/env bash
# Installs what building and testing Koordel needs from Debian's packages, skipping
# what is already there, then configures and builds in build/.
# Sourced by run.sh and test.sh with `root` set to the project folder.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev libgtest-dev fonts-dejavu-core python3 python3-ezdxf)
packages+=("${KOORDEL_EXTRA_PACKAGES[@]:-}")

missing=()
for p in "${packages[@]}"; do
  [ -n "$p" ] || continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KOORDEL_CMAKE_ARGS:-} >/dev/null
cmake --build "$root/build" -j"$(nproc)"
