#!/usr/bin/env bash
# check_package.sh [BUILD]: makes the Debian package of BUILD (build/ by default) with
# cpack and checks it as Debian and a user meet it: its files unpacked and used where
# they are installed, lintian without an error or a warning, and apt able to install
# it together with every package it depends on.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
window=0
grep -q '^KOORDEL_BUILD_UI:BOOL=ON$' "$build/CMakeCache.txt" && window=1

made="$(cd "$build" && cpack)" || { echo "$made"; exit 1; }
package="$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$made")"
[ -f "$package" ] || { echo "$made"; echo "cpack named no package"; exit 1; }
echo "$package"

python3 "$root/data/check_install.py" --deb "$package" "$window"

if command -v lintian >/dev/null; then
  # lintian warns root that it runs as root; that is no finding about the package.
  said="$(lintian "$package" 2>&1 | grep -v '^running with root privileges is not recommended!$')" || true
  [ -z "$said" ] || echo "$said"
  if grep -q '^[EW]: ' <<<"$said"; then
    echo "lintian finds errors or warnings in $package"
    exit 1
  fi
  echo "lintian: no errors, no warnings"
else
  echo "lintian is not installed: the package was not checked against Debian's rules"
fi

# A dry run against the system's package lists: every dependency can be had.
if ! tried="$(apt-get install --simulate --no-install-recommends "$package" 2>&1)"; then
  echo "$tried"
  echo "apt cannot install $package"
  exit 1
fi
echo "apt can install it"
