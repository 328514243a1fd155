#!/usr/bin/env bash
# Renders the icon's artwork (src/checker/resources/kestrum.svg) into what the systems take:
# kestrum.ico for Windows (16, 32, 48 and 256 pixels) and kestrum.png (64 pixels) for Qt and
# the desktop's menu. Run by hand when the artwork changes; the results are kept in the tree, so
# that building needs no image tools.
set -euo pipefail
cd "$(dirname "$0")/../src/checker/resources"
for size in 16 32 48 64 256; do
  rsvg-convert -w "$size" -h "$size" kestrum.svg -o "/tmp/kestrum-$size.png"
done
cp /tmp/kestrum-64.png kestrum.png
convert /tmp/kestrum-16.png /tmp/kestrum-32.png /tmp/kestrum-48.png /tmp/kestrum-256.png kestrum.ico
