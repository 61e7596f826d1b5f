#!/usr/bin/env bash
# --list-extruders on bundles of 5,000 to 100,000 distinct meshes: 4 x the meshes against the
# time of a quarter of them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target fabrikor_zarth_tool >/dev/null
exec /usr/bin/python3 tests/zarth_tool/bench_hostile.py --tool build-tests/bin/fabrikor_zarth_tool \
  --fixtures build-tests/bench/hostile meshes
