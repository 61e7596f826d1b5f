#!/usr/bin/env bash
# The staged program left untouched, first with no printer attached, then with a model on the
# plate and a simulated printer connected: its CPU time (all threads) over 10 s against one
# core over the same 10 s. Then the frames per second of the 3D view during a 3 s orbit drag
# with the mouse.
set -euo pipefail
if [ -z "${TOLVEX_IDLE_SERVER:-}" ]; then
  cd "$(dirname "$0")/.."
  cmake --build build-tests -j4 --target Tolvex printer_sim tolvex_stage_data tolvex_examples >/dev/null
  export TOLVEX_IDLE_SERVER=1
  exec scripts/with-xvfb.sh 1280x1024x24 bash "$0" "$@"
fi
cd "$(dirname "$0")/.."
root=$PWD
sim="$root/build-tests/standins/printer_sim/printer_sim"
[ -x "$sim" ] || { echo "no printer_sim at $sim" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvex-idle-XXXXXX")
app_pid= sim_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "idle: $*" >&2; [ -f "$work/log" ] && tail -n 30 "$work/log" >&2; exit 2; }

# A copy, since the program finds its data beside itself.
cp -a "$root/build-tests/bin" "$work/app"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/harlund" "$TMPDIR" "$work/models"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
model=$(find "$work/app/examples" -maxdepth 1 -iname '*.stl' | sort | head -n 1)
[ -n "$model" ] || fail "no example model in the staged program"
cp "$model" "$work/models/model.stl"
conf="$XDG_CONFIG_HOME/harlund/Tolvex.conf"
printf '[General]\nlastOpenDir=%s\n' "$work/models" >"$conf"

# The printer's port is listed once its link exists: until the simulator starts, no printer.
link="$work/printer"
unset QT_QPA_PLATFORM
TOLVEX_TEST_SERIAL_PORTS="$link|Vorn Sim" "$work/app/Tolvex" >"$work/log" 2>&1 &
app_pid=$!

# wait_for WHAT SECONDS COMMAND...: polls until COMMAND succeeds.
wait_for() {
  local what=$1 tries=$(($2 * 10))
  shift 2
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "Tolvex ended while waiting for $what"
    sleep 0.1
  done
  fail "no $what"
}
frame_lines() { grep -c '^3D view frame ' "$work/log" || true; }
main_window() { xdotool search --onlyvisible --name '^Tolvex' | head -n 1; }

# Ready once the 3D view has stopped drawing (the start flight has landed).
wait_until_still() {
  local last=-1 now
  for _ in $(seq 100); do
    now=$(frame_lines)
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 1
  done
}

clk=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
# measure_idle: sets measured to the program's CPU time over 10 s against one core, and
# idle_frames to the frames drawn meanwhile.
measure_idle() {
  local frames_before t0 c0 c1 t1
  frames_before=$(frame_lines)
  t0=$(date +%s%N)
  c0=$(cpu_ticks)
  sleep 10
  c1=$(cpu_ticks)
  t1=$(date +%s%N)
  idle_frames=$(($(frame_lines) - frames_before))
  echo "cpu seconds over $(awk -v t="$((t1 - t0))" 'BEGIN { printf "%.1f", t / 1e9 }') s idle: $(awk -v c="$((c1 - c0))" -v k="$clk" 'BEGIN { printf "%.2f", c / k }')"
  measured=$(awk -v c="$((c1 - c0))" -v k="$clk" -v t="$((t1 - t0))" 'BEGIN { printf "%.3f", (c / k) / (t / 1e9) }')
}

wait_for "main window" 60 main_window
window=$(main_window)
wait_until_still
measure_idle
ratio_alone=$measured
echo "frame log lines while idle without a printer: $idle_frames"
echo "idle without a printer: $ratio_alone x one core (goal <= 0.01)"

"$sim" --link "$link" >"$work/sim.log" 2>&1 &
sim_pid=$!
# The printer strip is a window of its own ("Form"), shown once the printer is identified.
wait_for "printer strip" 60 xdotool search --onlyvisible --name '^Form$'

# The model, as a user opens it: Ctrl+O, the file name, Enter.
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers ctrl+o
wait_for "open dialog" 30 xdotool search --onlyvisible --name '^Open Mesh file$'
xdotool type --delay 20 "model.stl"
xdotool key Return
wait_for "model on the plate" 30 grep -q "recentFileList=.*model.stl" "$conf"

wait_until_still
measure_idle
ratio=$measured
echo "frame log lines while idle: $idle_frames"

# Orbit drag: left button in View mode, to and fro across the view for 3 s. One xdotool
# run plays the moves (a run per move is far slower than the view) and is ended at 3 s.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
moves=()
for i in $(seq 0 1999); do
  moves+=(mousemove $((340 + (i % 100 < 50 ? i % 50 : 50 - i % 50) * 12)) 512 sleep 0.005)
done
xdotool mousemove 340 512 mousedown 1
drag_start=$(now_ms)
xdotool "${moves[@]}" &
mover=$!
while [ $(($(now_ms) - drag_start)) -lt 3000 ] && kill -0 "$mover" 2>/dev/null; do sleep 0.05; done
kill "$mover" 2>/dev/null || true
wait "$mover" 2>/dev/null || true
drag_end=$(now_ms)
xdotool mouseup 1
fps=$(awk -v s="$drag_start" -v e="$drag_end" '
  /^3D view frame [0-9]+ at [0-9]+ ms$/ { n = $4; t = $6; if (t >= s && t <= e) { if (!seen) { n0 = n; t0 = t; seen = 1 } n1 = n; t1 = t } }
  END { if (seen && t1 > t0) printf "%.1f", (n1 - n0) * 1000 / (t1 - t0); else print "0.0" }' "$work/log")
echo "orbit drag: $fps frames per second over $((drag_end - drag_start)) ms (goal >= 30)"

echo "idle: $ratio x one core (goal <= 0.02)"
awk -v r="$ratio" -v a="$ratio_alone" -v f="$fps" 'BEGIN { exit !(r <= 0.02 && a <= 0.01 && f >= 30) }'
