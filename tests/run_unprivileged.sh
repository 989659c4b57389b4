#!/usr/bin/env bash
# Runs a test program the way a user meets faults: as an unprivileged user, since root
# ignores file permissions, and with a small file system of its own that fills up
# (KOORDEL_SMALL_FS), made in a private mount namespace so it vanishes with the run.
# As a user who is not root it runs the program as it is, without the small file system.
set -euo pipefail
prog="$1"
shift
if [ "$(id -u)" -ne 0 ]; then
  exec "$prog" "$@"
fi
bin=$(mktemp -d /tmp/koordel-faults-bin-XXXXXX)
work=$(mktemp -d /tmp/koordel-faults-XXXXXX)
trap 'rm -rf "$bin" "$work"' EXIT
chmod 755 "$bin"
cp "$prog" "$bin/"
name="$bin/$(basename "$prog")"
chmod 755 "$name"
mkdir "$work/small"
chown -R 65534:65534 "$work"
set +e
unshare -m bash -c '
  small="$1"; shift
  if mount -t tmpfs -o size=2m,mode=0777 koordel-small "$small" 2>/dev/null; then
    export KOORDEL_SMALL_FS="$small"
  fi
  exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
' faults "$work/small" env HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work" "$name" "$@"
rc=$?
set -e
exit $rc
