#!/usr/bin/env bash
# Peak memory of the bundle tool on a 2 MB bundle whose entry inflates to 2,047 MiB of zeros,
# against the entry's size; the bundle of 8 million copies of one triangle beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target fabrikor_zarth_tool >/dev/null
exec /usr/bin/python3 tests/zarth_tool/bench_hostile.py --tool build-tests/bin/fabrikor_zarth_tool \
  --fixtures build-tests/bench/hostile memory
