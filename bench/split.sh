#!/usr/bin/env bash
# Splitting into connected parts: 8,000 separate cubes against 1,000.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target zarth_bench >/dev/null
fixtures=build-tests/bench/fixtures
[ -f "$fixtures/many_8000.stl" ] || /usr/bin/python3 tests/zarth/gen_meshes.py "$fixtures" --big
build-tests/bench/zarth_bench split "$fixtures"
