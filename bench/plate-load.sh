#!/usr/bin/env bash
# Loading a 1,000,000-facet STL onto the plate against a whole-file read (goal <= 3x),
# and the frames per second of that plate under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target workspace_bench >/dev/null
scripts/with-xvfb.sh 1280x1024x24 env QT_QPA_PLATFORM=xcb build-tests/bench/workspace/workspace_bench 2>/dev/null |
  grep -v '^[a-zA-Z]*DirPath:'
