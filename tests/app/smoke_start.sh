#!/usr/bin/env bash
# Starts a copy of the built application on its own X server as a new user would,
# checks the main window, closes it like a window manager and checks what it left.
# Usage: smoke_start.sh <application folder> <x11_probe> <output folder>
set -euo pipefail
if [ -z "${TOLVEX_SMOKE_SERVER:-}" ]; then
  export TOLVEX_SMOKE_SERVER=1
  exec "$(dirname "$0")/../../scripts/with-xvfb.sh" 1600x900x24 bash "$0" "$@"
fi
app_dir=$1 probe=$2 out=$3
mkdir -p "$out"

fail() { echo "FAIL: $*" >&2; [ -f "${log:-}" ] && tail -n 40 "$log" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvex-smoke-XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A copy, since applicationDirPath resolves links.
cp -a "$app_dir" "$work/app"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/harlund" "$TMPDIR"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
tree_sums() { (cd "$work/app" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before=$(tree_sums)

conf="$XDG_CONFIG_HOME/harlund/Tolvex.conf"
printf '[General]\nrecentFileList=%s, %s\nslicer=slic3r\n' \
  "$work/models/first.stl" "$work/models/second.stl" >"$conf"
cp "$conf" "$work/seed.conf"

# start_tolvex LOG: starts the copy and sets pid and window once its main window is mapped.
start_tolvex() {
  log=$1
  "$work/app/Tolvex" >"$log" 2>&1 &
  pid=$!
  window=
  for _ in $(seq 300); do
    if window=$("$probe" find 2>/dev/null) && [[ $window == *geometry=1600x900* ]]; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "Tolvex ended early"
    window=
    sleep 0.1
  done
  fail "no main window within 30 s (last: $("$probe" find || true))"
}

# close_tolvex WHAT: closes the main window as a window manager does; the program must end with 0.
close_tolvex() {
  local id=${window#id=} rc=
  id=${id%% *}
  "$probe" close "$id" || fail "could not send WM_DELETE_WINDOW"
  for _ in $(seq 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      set +e; wait "$pid"; rc=$?; set -e
      break
    fi
    sleep 0.1
  done
  [ -n "$rc" ] || fail "$1 did not exit within 30 s"
  pid=
  [ "$rc" = 0 ] || fail "$1: exit code $rc"
}

unset QT_QPA_PLATFORM
start_tolvex "$work/log"
for _ in $(seq 300); do
  [ "$("$probe" count)" = 1 ] && break
  sleep 0.1
done
[ "$("$probe" count)" = 1 ] || fail "the splash is still shown"
echo "main window: $window"

[[ $window == *" min=640x480"* ]] || fail "minimum size: $window"
[[ $window == *" max=1600x900"* ]] || fail "maximum size: $window"
[[ $window == *" geometry=1600x900+0+0"* ]] || fail "geometry: $window"

# The 3D view draws its first frames once the device is up; wait for a full picture.
for _ in $(seq 300); do
  import -window root "$out/tolvex-main.png"
  read -r width height colours < <(identify -format '%w %h %k\n' "$out/tolvex-main.png")
  [ "$colours" -ge 16 ] && break
  sleep 0.1
done
[ "$width" = 1600 ] && [ "$height" = 900 ] || fail "screenshot is ${width}x${height}"
[ "$colours" -ge 16 ] || fail "screenshot has only $colours colours"

close_tolvex Tolvex

grep -Eq '^mediaDirPath: /.*[^/]/$' "$log" || fail "no mediaDirPath line ending in one /"
grep -q '^~MainWindow' "$log" || fail "the window was not destroyed"
if grep -q "Thread quit safely" "$work/app/Tolvex"; then
  quit_line=$(grep -n "Thread quit safely" "$log" | head -1 | cut -d: -f1)
  window_line=$(grep -n '^~MainWindow' "$log" | head -1 | cut -d: -f1)
  [ -n "$quit_line" ] || fail "the printer thread did not report its end"
  [ "$quit_line" -lt "$window_line" ] || fail "the window went before the printer thread"
fi

cmp -s "$conf" "$work/seed.conf" || fail "the settings file changed"
others=$(find "$XDG_CONFIG_HOME" -mindepth 1 ! -path "$conf" ! -path "$XDG_CONFIG_HOME/harlund")
[ -z "$others" ] || fail "new files in the configuration folder: $others"
[ "$before" = "$(tree_sums)" ] || fail "the application folder changed"
leftover=$(find "$TMPDIR" -maxdepth 1 -name 'Tolvex-*')
[ -z "$leftover" ] || fail "temporary folders left: $leftover"

# Closed the moment the window shows, while the program still starts: it ends all the same.
start_tolvex "$work/log-early"
close_tolvex "Tolvex closed while starting"
echo "smoke start: ok"
