#!/usr/bin/env bash
# Bundle tool against zip/unzip plus the Assimp import alone, on a 500k-triangle box.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target fabrikor_zarth_tool zarth_bench >/dev/null
fixtures=build-tests/bench/zarth_tool
mkdir -p "$fixtures"
[ -f "$fixtures/big_box.stl" ] || /usr/bin/python3 tests/zarth/gen_meshes.py "$fixtures" --big >/dev/null
exec /usr/bin/python3 tests/zarth_tool/bench_tool.py --tool build-tests/bin/fabrikor_zarth_tool \
  --anchor build-tests/bench/zarth_bench --fixtures "$fixtures"
