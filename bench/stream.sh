#!/usr/bin/env bash
# Streams the cube through the printer thread to the paced simulated printer.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build-tests -j4 --target bench_printer_stream >/dev/null
build-tests/tests/printer/bench_printer_stream
