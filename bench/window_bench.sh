#!/usr/bin/env bash
# The window's benchmark, side by side: window_bench offscreen and under
# Xvfb with openbox (headless and full window runs in alternating rounds,
# the bare cost of an event servicing and of a title change, the gaps
# between servicings, the peak RSS), then the real keyseq under Xvfb, its
# peak RSS at file 1,000 and at the end of a full run. Then, where Weston
# and AT-SPI are installed: the first frame under Weston (headless), its
# time from main() and the peak RSS then, with shared-memory buffers (what
# keyseq chooses where the compositor draws title bars) and with Qt's own
# (EGL); and window_bench under
# Xvfb with accessibility switched on and a screen reader's listener for
# name changes, against the same without. The runs write into FOLDER, on
# the disk to measure (default: BUILD/window-bench), removed afterwards.
#
# Usage: bench/window_bench.sh [BUILD] [ROUNDS] [FOLDER]   (default BUILD: build)

set -eu
set -o pipefail
repo=$(dirname "$(dirname "$(realpath "$0")")")
build=$(realpath "${1:-$repo/build}")
rounds=${2:-5}
folder=${3:-$build/window-bench}
bench=$build/bench/window_bench
keyseq=$build/ui/keyseq
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[[ -x $bench && -x $keyseq ]] || { echo "build $bench and $keyseq first" >&2; exit 1; }

# shellcheck source=../tests/e2e/lib/x_session.sh
source "$repo/tests/e2e/lib/x_session.sh"
# shellcheck source=../tests/e2e/lib/atspi_session.sh
source "$repo/tests/e2e/lib/atspi_session.sh"
rm -rf "$folder"
mkdir -p "$folder"
logs=$(mktemp -d)
app_pid=""
weston_pid=""
listener_pid=""
finish() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $listener_pid ]] && kill "$listener_pid" 2>/dev/null
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null
  stop_atspi_session
  stop_x_session
  rm -rf "$logs" "$folder"
}
trap finish EXIT

echo "window_bench offscreen ($rounds rounds)..." >&2
QT_QPA_PLATFORM=offscreen "$bench" "$folder/offscreen" "$rounds" >"$logs/offscreen" 2>"$logs/offscreen.err" ||
  { cat "$logs/offscreen.err" >&2; exit 1; }
rm -rf "$folder/offscreen"

echo "window_bench under Xvfb ($rounds rounds)..." >&2
start_x_session "$logs"
QT_QPA_PLATFORM=xcb "$bench" "$folder/xvfb" "$rounds" >"$logs/xvfb" 2>"$logs/xvfb.err" ||
  { cat "$logs/xvfb.err" >&2; exit 1; }
rm -rf "$folder/xvfb"
stop_x_session

echo "keyseq under Xvfb, one full run..." >&2
start_x_session "$logs"
mkdir -p "$folder/program"
cp "$repo/examples/KEY.TXT" "$folder/program/"
(cd "$folder/program" && exec "$keyseq") >/dev/null 2>&1 &
app_pid=$!
window=$(window_of "$app_pid" 60)
[[ -n $window ]] || { echo "no keyseq window" >&2; exit 1; }
peak_rss() { awk '/^VmHWM:/ {print $2}' "/proc/$app_pid/status"; }
title_at_least() {
  local title
  title=$(xdotool getwindowname "$window")
  [[ $title =~ ^[0-9]+$ ]] && ((title >= $1))
}
wait_for 30 eval '[[ $(outer_geometry "$window") == "433 539 119 124" ]]' || true
started=$SECONDS
xdotool mousemove --window "$window" 52 28 click 1
wait_for 600 title_at_least 1000
program_rss_1000=$(peak_rss)
wait_for 1200 title_at_least 32767
# The title shows 32767 while the last file is built.
wait_for 60 test -s "$folder/program/32767.TXT"
program_seconds=$((SECONDS - started))
sleep 1
program_rss_end=$(peak_rss)
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

# The median of the values of figure `name` in the files given.
median_of() {
  local name=$1
  shift
  awk -v name="$name" '$1 == name {print $2}' "$@" | sort -g |
    awk '{v[NR] = $1} END {if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}

first_frames=""
if command -v weston >/dev/null; then
  echo "first frame under Weston ($rounds starts each)..." >&2
  weston_runtime=$logs/weston-runtime
  mkdir -m 700 "$weston_runtime"
  XDG_RUNTIME_DIR=$weston_runtime weston --backend=headless-backend.so \
    --socket=keyseq-bench --idle-time=0 >"$logs/weston.log" 2>&1 &
  weston_pid=$!
  if wait_for 30 test -S "$weston_runtime/keyseq-bench"; then
    for ((i = 0; i < rounds; i++)); do
      # Weston draws no title bars, so keyseq itself keeps EGL there; the
      # shared-memory path, its choice where the compositor draws them, is
      # asked for by name.
      env -u DISPLAY QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none \
        XDG_RUNTIME_DIR="$weston_runtime" WAYLAND_DISPLAY=keyseq-bench \
        QT_QPA_PLATFORM=wayland "$bench" --first-frame >>"$logs/frame-shm" 2>>"$logs/frame.err"
      env -u DISPLAY QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl \
        XDG_RUNTIME_DIR="$weston_runtime" WAYLAND_DISPLAY=keyseq-bench \
        QT_QPA_PLATFORM=wayland "$bench" --first-frame >>"$logs/frame-egl" 2>>"$logs/frame.err"
    done
    first_frames=yes
  else
    echo "Weston did not start; no first-frame figures" >&2
  fi
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=""
fi

accessibility=""
if [[ -z $(atspi_missing) ]]; then
  echo "window_bench under Xvfb with and without accessibility..." >&2
  start_x_session "$logs"
  start_atspi_session "$logs"
  # A screen reader's ear: it listens for name changes, so Qt sends them.
  /usr/bin/python3 -c '
import signal, sys
import pyatspi
from gi.repository import GLib
heard = [0]
def hear(event):
    heard[0] += 1
def stop():
    print(heard[0])
    sys.stdout.flush()
    pyatspi.Registry.stop()
    return False
pyatspi.Registry.registerEventListener(hear, "object:property-change:accessible-name")
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
pyatspi.Registry.start()' >"$logs/listener.log" 2>&1 &
  listener_pid=$!
  sleep 1
  set_accessibility() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
      org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
      string:IsEnabled variant:boolean:"$1" >/dev/null
  }
  set_accessibility false
  QT_QPA_PLATFORM=xcb "$bench" "$folder/a11y-off" "$rounds" >"$logs/a11y-off" 2>"$logs/a11y-off.err" ||
    { cat "$logs/a11y-off.err" >&2; exit 1; }
  set_accessibility true
  QT_QPA_PLATFORM=xcb "$bench" "$folder/a11y-on" "$rounds" >"$logs/a11y-on" 2>"$logs/a11y-on.err" ||
    { cat "$logs/a11y-on.err" >&2; exit 1; }
  rm -rf "$folder/a11y-off" "$folder/a11y-on"
  kill "$listener_pid" 2>/dev/null
  wait "$listener_pid" 2>/dev/null || true
  listener_pid=""
  stop_atspi_session
  stop_x_session
  accessibility=yes
fi

figure() { awk -v name="$1" '$1 == name {print $2}' "$2"; }
row() {
  printf '%-34s %14s %14s\n' "$1" "$(figure "$1" "$logs/offscreen")" "$(figure "$1" "$logs/xvfb")"
}
printf '%-34s %14s %14s\n' "" offscreen Xvfb
for name in headless_run_s window_run_s window_over_headless best_headless_run_s \
  best_window_run_s servicing_idle_ns title_change_shown_ns \
  title_change_shown_cpu_ns title_change_held_ns title_change_held_cpu_ns \
  timed_window_run_s servicings gap_p50_us gap_p99_us gap_p999_us \
  gap_longest_us peak_rss_at_file_1000_kib peak_rss_at_end_kib timer_late_median_us timer_late_max_us fast_servicing rounds; do
  row "$name"
done
echo
echo "keyseq itself under Xvfb: full run in about ${program_seconds} s;" \
  "peak RSS ${program_rss_1000} KiB at file 1000, ${program_rss_end} KiB at the end"
echo
echo "Run times are medians of the rounds (best_ marks the least disturbed);" \
  "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
if [[ -n $first_frames ]]; then
  echo
  printf '%-34s %14s %14s\n' "first frame under Weston" "shm (none)" "EGL (Qt's)"
  printf '%-34s %14s %14s\n' first_frame_ms \
    "$(median_of first_frame_ms "$logs/frame-shm")" "$(median_of first_frame_ms "$logs/frame-egl")"
  printf '%-34s %14s %14s\n' peak_rss_at_first_frame_kib \
    "$(median_of peak_rss_at_first_frame_kib "$logs/frame-shm")" \
    "$(median_of peak_rss_at_first_frame_kib "$logs/frame-egl")"
fi
if [[ -n $accessibility ]]; then
  echo
  printf '%-34s %14s %14s\n' "under Xvfb, accessibility" off on
  for name in headless_run_s window_run_s window_over_headless best_window_run_s; do
    printf '%-34s %14s %14s\n' "$name" "$(figure "$name" "$logs/a11y-off")" "$(figure "$name" "$logs/a11y-on")"
  done
  awk -v off="$(figure window_run_s "$logs/a11y-off")" -v on="$(figure window_run_s "$logs/a11y-on")" \
    -v hoff="$(figure window_over_headless "$logs/a11y-off")" -v hon="$(figure window_over_headless "$logs/a11y-on")" \
    'BEGIN { printf "accessibility on over off: %.3f (window runs), %.3f (each against its own headless runs)\n", on / off, hon / hoff }'
  echo "name changes the listener heard: $(head -n1 "$logs/listener.log")"
fi
echo
echo "Targets: window_over_headless <= 1.2 under Xvfb; accessibility on over" \
  "off <= 1.2; servicing_idle_ns < 50; gap_p999_us < 100; peak RSS at the" \
  "end equal to that at file 1000."
