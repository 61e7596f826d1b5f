#!/usr/bin/env bash
# ./fuzz.sh NAME SECONDS [libFuzzer options...]: a fuzzing campaign of one target.
# Builds the fuzz targets (clang) if needed, starts from the target's seeds and keeps
# what it learns in build-tests/fuzz/campaign/NAME/; crashes, leaks and timeouts go to
# build-tests/fuzz/crashes/NAME/. Targets: see tests/fuzz/CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")"
if [ $# -lt 2 ]; then
  echo "usage: $0 NAME SECONDS [libFuzzer options...]" >&2
  exit 2
fi
name=$1
seconds=$2
shift 2
source scripts/debian-packages.sh
# shellcheck disable=SC2086
tolvex_install_packages $TOLVEX_BUILD_PACKAGES $TOLVEX_TEST_PACKAGES
[ -f build-tests/CMakeCache.txt ] || tolvex_configure build-tests ON
fuzz=build-tests/fuzz
mkdir -p "$fuzz"
# Campaigns may start side by side: one builds at a time, the others wait for it.
flock "$fuzz/.build-lock" cmake --build build-tests --target tolvex_fuzz tolvex_fuzz_corpus -j"$(nproc)"
program=$fuzz/bin/fuzz_$name
if [ ! -x "$program" ]; then
  echo "no fuzz target $name in $fuzz/bin:" $(ls "$fuzz/bin" 2>/dev/null | sed 's/^fuzz_//') >&2
  exit 2
fi
mkdir -p "$fuzz/campaign/$name" "$fuzz/crashes/$name"
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
options=()
case $name in
  bundle_read | mesh_import)
    # Assimp leaks on every malformed ASCII STL (tests/fuzz/lsan.supp); checking for
    # leaks after each such input would spend the campaign in the symbolizer. The
    # library's diagnostics on standard error go too; crash reports still come.
    options=(-detect_leaks=0 -close_fd_mask=2)
    ;;
esac
"$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$fuzz/crashes/$name/" "${options[@]}" "$@" \
  "$fuzz/campaign/$name" "$fuzz/corpus/$name/seeds" "$fuzz/corpus/$name/repro"
