#!/usr/bin/env bash
# run_inputs.sh PROGRAM FOLDER: runs a fuzz target once on every file below FOLDER (its
# seeds and reproducers). Fails when the target fails on any of them.
set -uo pipefail
program=$1
folder=$2
mapfile -d '' inputs < <(find "$folder" -type f -print0 | sort -z)
if [ ${#inputs[@]} -eq 0 ]; then
  echo "no inputs below $folder" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Inputs given as files run once each; -timeout makes a hang a failure.
"$program" -timeout=60 -rss_limit_mb=4096 "${inputs[@]}"
status=$?
echo "$(basename "$program"): ${#inputs[@]} inputs, exit status $status"
exit "$status"
