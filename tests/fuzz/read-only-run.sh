#!/bin/bash
# Runs a command with every mount read-only except the named folders and a private /dev/shm,
# for fuzzers whose code runs outside programs on arbitrary input (release_zip: unzip follows
# the links an archive makes).
#   tests/fuzz/read-only-run.sh FOLDER... -- COMMAND [ARGUMENT...]
set -euo pipefail
folders=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do folders+=("$(realpath "$1")"); shift; done
[ $# -gt 1 ] || { echo "usage: $0 FOLDER... -- COMMAND [ARGUMENT...]" >&2; exit 2; }
shift
# Without root the mount namespace needs a user namespace of its own.
as_root=()
[ "$(id -u)" = 0 ] || as_root=(-r)
exec unshare "${as_root[@]}" -m --propagation private bash -c '
  n=$1; shift
  writable=("${@:1:$n}"); shift "$n"
  for m in $(awk "{print \$5}" /proc/self/mountinfo | sort -r); do
    mount -o remount,bind,ro "$m" 2>/dev/null || true
  done
  mount -t tmpfs -o size=512m tmpfs /dev/shm
  for f in "${writable[@]}"; do mount --bind "$f" "$f" && mount -o remount,bind,rw "$f"; done
  exec "$@"' read-only-run "${#folders[@]}" "${folders[@]}" "$@"
