#!/usr/bin/env bash
# The G-code writer against an awk copy of the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target bench_slicing >/dev/null
build-tests/bench/bench_slicing writer "${TMPDIR:-/tmp}" | tail -n 2
