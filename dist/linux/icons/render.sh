#!/usr/bin/env bash
# Renders the PNG sizes of the program icon from its SVG (needs rsvg-convert from
# librsvg2-bin). The PNGs are kept in the repository beside the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256 512; do
    rsvg-convert -w "$size" -h "$size" example.korvane.VelmoraGUI.svg -o "example.korvane.VelmoraGUI-${size}.png"
done
