#!/usr/bin/env bash
# Draws the progress strip's images into resources/resource/ with ImageMagick.
# Run by hand after changing a drawing; the build uses the committed PNGs.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/resource"
mkdir -p "$out"

accent="rgb(239,130,0)"
ink="rgb(235,235,235)"

# 40x40 round buttons: an accent disc with a white sign.
button() {
  local name=$1; shift
  convert -size 40x40 xc:none -fill "$accent" -stroke none -draw "circle 20,20 20,2" \
    -fill white -stroke white "$@" -define png:color-type=6 "PNG32:$out/$name.png"
}
button Pause -draw "rectangle 13,12 17,28" -draw "rectangle 23,12 27,28"
button Start -draw "polygon 15,11 15,29 29,20"
button Abort -draw "rectangle 13,13 27,27"

# 70x70 printer: frame, gantry, nozzle and plate.
convert -size 70x70 xc:none -stroke "$ink" -strokewidth 3 -fill none \
  -draw "rectangle 8,6 62,62" -draw "line 8,20 62,20" \
  -fill "$accent" -stroke none -draw "polygon 30,20 40,20 35,30" \
  -draw "rectangle 16,48 54,53" \
  -define png:color-type=6 "PNG32:$out/printer.png"
