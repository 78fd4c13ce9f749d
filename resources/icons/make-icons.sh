#!/bin/sh
# Renders the hicolor PNG icons from the scalable SVG (rsvg-convert: package librsvg2-bin).
# Run from anywhere after changing hicolor/scalable/apps/pallarix.svg; commit the PNGs.
set -eu
cd "$(dirname "$0")/hicolor"
for size in 48 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" scalable/apps/pallarix.svg -o "${size}x${size}/apps/pallarix.png"
done
