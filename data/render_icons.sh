#!/bin/bash
# Renders the PNG sizes of keyseq's icon from its SVG (needs rsvg-convert,
# package librsvg2-bin). The PNGs are kept in the repository; run this after
# changing the SVG.
set -euo pipefail
icons=$(cd "$(dirname "$0")" && pwd)/icons/hicolor
for size in 16 32 48 64 128 256; do
  mkdir -p "$icons/${size}x$size/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/keyseq.svg" \
    -o "$icons/${size}x$size/apps/keyseq.png"
done
