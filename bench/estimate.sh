#!/usr/bin/env bash
# The print-time estimate against awk splitting the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target bench_slicing >/dev/null
build-tests/bench/bench_slicing estimate "${TMPDIR:-/tmp}" | tail -n 3
