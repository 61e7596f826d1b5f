#!/usr/bin/env bash
# Runs a command on a private Xvfb server and ends the server with it.
# Usage: with-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]; the exit status is the command's.
# The server picks a free display itself (-displayfd takes its lock atomically), so parallel
# runs on one machine never share or steal a display; the command starts once the server
# said it accepts connections.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 WIDTHxHEIGHTxDEPTH COMMAND [ARG...]" >&2
  exit 2
fi
screen=$1
shift

dir=$(mktemp -d "${TMPDIR:-/tmp}/tolvex-xvfb-XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
# The server writes its display number once it is ready; it ends the pipe if it dies first.
display=
read -r -t 120 display <"$dir/display" || true
if ! [[ $display =~ ^[0-9]+$ ]] || ! kill -0 "$server" 2>/dev/null; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
export DISPLAY=":$display"

set +e
"$@"
rc=$?
set -e
if ! kill -0 "$server" 2>/dev/null; then
  echo "with-xvfb.sh: Xvfb on $DISPLAY ended during the run:" >&2
  cat "$dir/log" >&2
  server=
fi
exit "$rc"
