#!/usr/bin/env bash
# Renders the icon's artwork (src/checker/resources/kestrum.svg) into what the systems take:
# kestrum.ico for Windows (16, 32, 48 and 256 pixels), kestrum.png (64 pixels) for Qt, and
# icons/<size>.png for the desktop's icon theme. Run by hand when the artwork changes; the
# results are kept in the tree, so that building needs no image tools.
set -euo pipefail
cd "$(dirname "$0")/../src/checker/resources"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" kestrum.svg -o "icons/$size.png"
done
cp icons/64.png kestrum.png
convert icons/16.png icons/32.png icons/48.png icons/256.png kestrum.ico
