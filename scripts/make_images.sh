#!/usr/bin/env bash
# Draws the compiled-in images into resources/resource/ with ImageMagick.
# Run by hand after changing a drawing; the build uses the committed PNGs.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/resource"
mkdir -p "$out"

accent="rgb(239,130,0)"
ink="rgb(235,235,235)"
font="DejaVu-Sans-Bold"

# icon NAME DRAW...: a 50x50 transparent icon and its checked look with the accent.
icon() {
  local name=$1; shift
  convert -size 50x50 xc:none -stroke "$ink" -fill none -strokewidth 3 "$@" \
    -define png:color-type=6 "PNG32:$out/$name.png"
  convert -size 50x50 xc:none -fill "$accent" -stroke none -draw "roundrectangle 1,1 48,48 8,8" \
    -stroke white -fill none -strokewidth 3 "$@" \
    -define png:color-type=6 "PNG32:$out/${name}Clicked.png"
}

# Add: a plus in a circle (only one image).
convert -size 50x50 xc:none -stroke "$ink" -fill none -strokewidth 3 \
  -draw "circle 25,25 25,6" -draw "line 25,14 25,36" -draw "line 14,25 36,25" \
  "PNG32:$out/Add.png"
# Make (Setting): a gear-like wheel.
icon Make -draw "circle 25,25 25,15" \
  -draw "line 25,5 25,11" -draw "line 25,39 25,45" -draw "line 5,25 11,25" -draw "line 39,25 45,25" \
  -draw "line 11,11 15,15" -draw "line 35,35 39,39" -draw "line 11,39 15,35" -draw "line 35,15 39,11"
# Export: a tray with an arrow out of it.
icon Export -draw "polyline 10,28 10,40 40,40 40,28" -draw "line 25,8 25,32" \
  -draw "polyline 16,17 25,8 34,17"
# View: an eye.
icon View -draw "bezier 6,25 25,8 44,25" -draw "bezier 6,25 25,42 44,25" -draw "circle 25,25 25,19"
# Move: four arrows.
icon Move -draw "line 25,6 25,44" -draw "line 6,25 44,25" \
  -draw "polyline 20,11 25,6 30,11" -draw "polyline 20,39 25,44 30,39" \
  -draw "polyline 11,20 6,25 11,30" -draw "polyline 39,20 44,25 39,30"
# Scale: a small and a large square with a diagonal arrow.
icon Scale -draw "rectangle 8,28 22,42" -draw "rectangle 8,8 42,42" \
  -draw "line 20,30 38,12" -draw "polyline 30,12 38,12 38,20"
# Turn: an open circle with an arrow head.
icon Turn -draw "arc 9,9 41,41 -60,230" -draw "polyline 34,6 38,12 31,15"
# Object: a cube.
icon Object -draw "polygon 25,7 42,16 42,34 25,43 8,34 8,16" \
  -draw "polyline 8,16 25,25 42,16" -draw "line 25,25 25,43"

# Window icon: the product's letter on a round plate.
convert -size 120x120 xc:none -fill "$accent" -draw "circle 60,60 60,4" \
  -fill white -font "$font" -pointsize 72 -gravity center -annotate +0+2 "T" \
  "PNG32:$out/LOGO.png"

# Splash: name and version on a dark gradient with a build-plate grid.
grid=()
for x in $(seq 0 40 600); do grid+=(-draw "line $x,230 $((x * 3 - 600)),360"); done
for y in 240 260 285 315 350; do grid+=(-draw "line 0,$y 600,$y"); done
convert -size 600x360 gradient:"rgb(70,70,76)-rgb(30,30,34)" \
  -stroke "rgba(255,255,255,0.10)" -strokewidth 1 "${grid[@]}" \
  -stroke none -fill "$accent" -draw "rectangle 0,352 600,360" \
  -fill white -font "$font" -pointsize 84 -gravity center -annotate +0-60 "Tolvex" \
  -fill "$ink" -font DejaVu-Sans -pointsize 22 -annotate +0+0 "1.3.0.6" \
  "PNG24:$out/splash.png"

# Result dialog icons, 20x20: a filament spool and a clock.
convert -size 20x20 xc:none -stroke "rgb(90,90,90)" -strokewidth 2 -fill none \
  -draw "circle 10,10 10,2" -stroke "$accent" -draw "circle 10,10 10,6" \
  -define png:color-type=6 "PNG32:$out/Filament.png"
convert -size 20x20 xc:none -stroke "rgb(90,90,90)" -strokewidth 2 -fill none \
  -draw "circle 10,10 10,2" -stroke "$accent" -draw "line 10,10 10,5" -draw "line 10,10 14,12" \
  -define png:color-type=6 "PNG32:$out/time.png"
