#!/usr/bin/env bash
# Import of a ~500k-triangle STL through the library against Assimp's import alone.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target zarth_bench >/dev/null
fixtures=build-tests/bench/fixtures
[ -f "$fixtures/big_box.stl" ] || /usr/bin/python3 tests/zarth/gen_meshes.py "$fixtures" --big
build-tests/bench/zarth_bench import "$fixtures/big_box.stl"
