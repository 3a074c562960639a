#!/bin/sh
# gzip-file.sh IN OUT: OUT becomes IN compressed as Debian wants it (best compression, no name and no
# time stamp, so the same input always gives the same bytes), through a temporary beside OUT.
set -eu
tmp="$(mktemp "$2.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
gzip -9 -n -c "$1" >"$tmp"
chmod 0644 "$tmp"
mv "$tmp" "$2"
trap - EXIT
