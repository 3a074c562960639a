#!/usr/bin/env bash
# Runs a program with a small, nearly empty disk of its own: a tmpfs of SIZE in a private mount
# namespace, named to the program in TESMIRA_SMALL_DISK. Nothing is mounted outside the namespace,
# and the mount goes with the program.
#
# usage: with_small_disk.sh SIZE PROGRAM [ARGS...]
# Exit 77 (skipped) when no mount namespace can be had here (neither as root nor through a user
# namespace), else the program's own status.
set -u
size=${1:?usage: with_small_disk.sh SIZE PROGRAM [ARGS...]}
shift
[ $# -gt 0 ] || { echo "usage: with_small_disk.sh SIZE PROGRAM [ARGS...]"; exit 2; }
command -v unshare >/dev/null 2>&1 || { echo "SKIP: unshare is not installed"; exit 77; }

if unshare --mount --propagation private true 2>/dev/null; then
    namespace=(unshare --mount --propagation private)
elif unshare --map-root-user --mount --propagation private true 2>/dev/null; then
    namespace=(unshare --map-root-user --mount --propagation private)
else
    echo "SKIP: no mount namespace can be made here"
    exit 77
fi

disk=$(mktemp -d /tmp/tesmira-small-disk.XXXXXX)
trap 'rmdir "$disk" 2>/dev/null' EXIT
TESMIRA_SMALL_DISK="$disk" "${namespace[@]}" sh -c '
    mount -t tmpfs -o "size=$1,mode=0755" tesmira-small-disk "$2" || { echo "SKIP: cannot mount a tmpfs"; exit 77; }
    shift 2
    exec "$@"' with_small_disk "$size" "$disk" "$@"
