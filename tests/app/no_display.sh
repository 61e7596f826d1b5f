#!/usr/bin/env bash
# Without DISPLAY the program must explain itself and exit 1, not abort in Qt.
# Usage: no_display.sh <Tolvex program>
set -uo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvex-nodisplay-XXXXXX")
trap 'rm -rf "$work"' EXIT
HOME="$work" XDG_CONFIG_HOME="$work/config" env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY \
  "$1" >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" = 1 ] || { echo "FAIL: exit code $rc"; cat "$work/err"; exit 1; }
[ "$(cat "$work/err")" = "Tolvex: no X display (DISPLAY is not set)." ] ||
  { echo "FAIL: stderr was:"; cat "$work/err"; exit 1; }
[ ! -s "$work/out" ] || { echo "FAIL: unexpected output"; exit 1; }
[ -z "$(ls -A "$work/config" 2>/dev/null)" ] || { echo "FAIL: settings written"; exit 1; }
echo "no display: ok"
