#!/usr/bin/env bash
# The window's benchmark, side by side: window_bench offscreen and under
# Xvfb with openbox (headless and full window runs in alternating rounds,
# the bare cost of an event servicing and of a title change, the gaps
# between servicings, the peak RSS), then the real keyseq under Xvfb, its
# peak RSS at file 1,000 and at the end of a full run. The runs write into
# FOLDER, on the disk to measure (default: BUILD/window-bench), removed
# afterwards.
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

# shellcheck source=../ui/e2e/x_session.sh
source "$repo/ui/e2e/x_session.sh"
rm -rf "$folder"
mkdir -p "$folder"
logs=$(mktemp -d)
app_pid=""
finish() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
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
echo "Targets: window_over_headless <= 2 under Xvfb; servicing_idle_ns < 50;" \
  "gap_p999_us < 100; peak RSS at the end equal to that at file 1000."
