#!/usr/bin/env bash
# Redraws the 3D view's images in data/media/ (needs qtbase5-dev and fonts-dejavu-core).
# The outputs are committed; run this only after changing scripts/media/MakeMedia.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++17 -fPIC -O1 scripts/media/MakeMedia.cpp -o "$work/MakeMedia" $(pkg-config --cflags --libs Qt5Gui)
mkdir -p data/media
QT_QPA_PLATFORM=offscreen "$work/MakeMedia" data/media /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
