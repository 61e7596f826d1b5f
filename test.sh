#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/debian-packages.sh
# shellcheck disable=SC2086
tolvex_install_packages $TOLVEX_BUILD_PACKAGES $TOLVEX_RUN_PACKAGES $TOLVEX_TEST_PACKAGES
tolvex_configure_and_build build-tests ON
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(-LE bench)
scripts/with-xvfb.sh 1280x1024x24 \
  ctest --test-dir build-tests --output-on-failure -j"$(nproc)" "${args[@]}"
