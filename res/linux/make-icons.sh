#!/usr/bin/env bash
# Renders the program icon (res/icons/program_177.svg) into the PNG sizes of the hicolor icon theme,
# res/linux/icons/<N>x<N>.png. The PNGs are kept in the tree so a build needs no SVG renderer; run
# this again after changing the SVG (needs rsvg-convert, Debian librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
svg="$here/../icons/program_177.svg"
for size in 16 22 24 32 48 64 128 256 512; do
  out="$here/icons/${size}x${size}.png"
  tmp="$(mktemp "$out.XXXXXX")"
  rsvg-convert --width "$size" --height "$size" --format png "$svg" --output "$tmp"
  chmod 0644 "$tmp"
  mv "$tmp" "$out"
done
