#!/usr/bin/env bash
# Runs a test program the way a user meets faults: as an unprivileged user, since root
# ignores file permissions, and with a small file system of its own that fills up
# (KOORDEL_SMALL_FS), made in a private mount namespace so it vanishes with the run.
# Root also prepares what only root can make: a backup copy of root's in a folder of
# the user's (KOORDEL_FOREIGN_DIR), and a sticky world-writable folder of root's, like
# /tmp, in which a third user planted a link named like a backup copy that points at a
# file of the user's (KOORDEL_PLANTED_DIR; the file is victim.txt beside the folder).
# As a user who is not root it runs the program as it is, without any of these.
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
mkdir "$work/small" "$work/foreign"
chown -R 65534:65534 "$work"
printf "root's backup\r\n" >"$work/foreign/pts.txt.bak"
chmod 644 "$work/foreign/pts.txt.bak"
mkdir -m 1777 "$work/planted"
printf 'victim\r\n' >"$work/victim.txt"
chown 65534:65534 "$work/victim.txt"
ln -s "$work/victim.txt" "$work/planted/pts.txt.bak"
chown -h 1:1 "$work/planted/pts.txt.bak"
# The run starts in a folder of its own: the one ctest starts it in may lie under a
# folder that only root enters.
cd "$work"
set +e
unshare -m bash -c '
  small="$1"; shift
  if mount -t tmpfs -o size=2m,mode=0777 koordel-small "$small" 2>/dev/null; then
    export KOORDEL_SMALL_FS="$small"
  fi
  exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
' faults "$work/small" env HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work" \
  KOORDEL_FOREIGN_DIR="$work/foreign" KOORDEL_PLANTED_DIR="$work/planted" "$name" "$@"
rc=$?
set -e
exit $rc
