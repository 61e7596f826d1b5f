#!/usr/bin/env bash
# ./bench.sh NAME builds and runs one benchmark; ./bench.sh runs all of them.
# A benchmark is bench/NAME.sh (it builds what it needs and prints, as its last line,
# "NAME: R x ANCHOR (goal <= G)").
set -euo pipefail
cd "$(dirname "$0")"
source scripts/debian-packages.sh
# shellcheck disable=SC2086
tolvex_install_packages $TOLVEX_BUILD_PACKAGES $TOLVEX_RUN_PACKAGES $TOLVEX_TEST_PACKAGES
tolvex_configure build-tests ON >/dev/null
run_one() {
  local script="bench/$1.sh"
  if [ ! -f "$script" ]; then
    echo "unknown benchmark: $1 (see bench/)" >&2
    return 2
  fi
  bash "$script"
}
if [ $# -gt 0 ]; then
  run_one "$1"
  exit $?
fi
status=0
summary=()
for script in bench/*.sh; do
  [ -e "$script" ] || continue
  name=$(basename "$script" .sh)
  out=$(bash "$script" 2>&1) || status=1
  echo "$out"
  summary+=("$(echo "$out" | tail -n 1)")
done
echo
for line in "${summary[@]}"; do echo "$line"; done
exit $status
