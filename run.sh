#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tolvex.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/debian-packages.sh
# shellcheck disable=SC2086
tolvex_install_packages $TOLVEX_BUILD_PACKAGES $TOLVEX_RUN_PACKAGES
tolvex_configure_and_build build OFF
if [ -z "${DISPLAY:-}" ]; then
  echo "No X display: set DISPLAY (for example run under xvfb-run -a) to start Tolvex."
  exit 1
fi
exec build/bin/Tolvex "$@"
