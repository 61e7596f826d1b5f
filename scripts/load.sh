#!/usr/bin/env bash
# Runs a command while stress-ng keeps every core busy, for example: scripts/load.sh ./test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  echo "usage: scripts/load.sh COMMAND [ARGUMENT...]" >&2
  exit 2
fi
source scripts/debian-packages.sh
tolvex_install_packages stress-ng
# One CPU worker per core; the time limit ends it even if this script is killed.
stress-ng --cpu "$(nproc)" --timeout 3h --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT
set +e
"$@"
exit $?
