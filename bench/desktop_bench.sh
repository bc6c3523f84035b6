#!/usr/bin/env bash
# A full window run on each desktop's window manager against headless runs
# of the same build, in alternating rounds: keyseq-cli -q in a fresh folder,
# then the window in a fresh folder, START pressed, timed until the title
# shows 32767 and the last file is whole (its size that of the headless
# run's). The window's peak RSS (VmHWM) is read just before it is closed.
# The desktops are started as the title bar's end-to-end test starts them
# (tests/e2e/lib/desktop_session.sh), each with a session bus of its own,
# once for all rounds of a desktop; "headless" is Xvfb with openbox and a
# session bus, the reference. On kwin_wayland the window is found by the
# word START on the screenshot and the end by the files alone, as X's tools
# cannot read a Wayland window's title.
#
# Usage: bench/desktop_bench.sh [BUILD] [ROUNDS] [DESKTOP...]
#   (default BUILD: build, ROUNDS: 5, desktops: headless xfwm4 kwin_x11
#   kwin_wayland mutter mutter_wayland openbox). The runs write into
#   BUILD/desktop-bench, removed afterwards. Prints one line a desktop:
#   the medians, then each round's figures. Pin it with taskset to keep it
#   off other work.

set -u
repo=$(dirname "$(dirname "$(realpath "$0")")")
build=$(realpath "${1:-$repo/build}")
rounds=${2:-5}
shift $(($# >= 2 ? 2 : $#))
desktops=("$@")
((${#desktops[@]})) || desktops=(headless xfwm4 kwin_x11 kwin_wayland mutter mutter_wayland openbox)
keyseq=$build/ui/keyseq
cli=$build/cli/keyseq-cli
key_file=$repo/examples/KEY.TXT
folder=$build/desktop-bench
[[ -x $keyseq && -x $cli ]] || { echo "build $keyseq and $cli first" >&2; exit 1; }

# shellcheck source=../tests/e2e/lib/x_session.sh
source "$repo/tests/e2e/lib/x_session.sh"
# shellcheck source=../tests/e2e/lib/desktop_session.sh
source "$repo/tests/e2e/lib/desktop_session.sh"
fail_without dbus-daemon Xvfb openbox xdotool xwininfo xprop import convert tesseract

# A sleep without a process: read on a pipe nobody writes.
exec {idle}<> <(:)
nap() { read -r -t "$1" -u "$idle" || true; }

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{v[NR] = $1} END {if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}

# Seconds between two $EPOCHREALTIME readings.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# One headless run in a fresh folder; sets headless_s, cli_rss_kib (its
# peak RSS, by /usr/bin/time) and last_size, the size of its last file.
headless_run() {
  local run=$folder/headless t0 t1
  rm -rf "$run"
  mkdir -p "$run"
  cp "$key_file" "$run/KEY.TXT"
  t0=$EPOCHREALTIME
  (cd "$run" && exec /usr/bin/time -f %M -o "$logs/cli-rss" "$cli" -q) ||
    { echo "keyseq-cli failed" >&2; return 1; }
  t1=$EPOCHREALTIME
  cli_rss_kib=$(tail -n1 "$logs/cli-rss")
  last_size=$(stat -c %s "$run/32767.TXT")
  headless_s=$(elapsed "$t0" "$t1")
  rm -rf "$run"
}

# One window run in a fresh folder on desktop `1`; sets window_s and
# rss_kib.
window_run() {
  local desktop=$1 run=$folder/window id="" box="" bl bt bw bh t0 t1 i
  rm -rf "$run"
  mkdir -p "$run"
  cp "$key_file" "$run/KEY.TXT"
  (cd "$run" && exec env -u QT_QPA_PLATFORM "$keyseq" >"$logs/keyseq.log" 2>&1) &
  app_pid=$!
  if [[ $desktop == kwin_wayland ]]; then
    for ((i = 0; i < 300; i++)); do
      box=$(nested_start_box "$logs") && break
      box=""
      nap 0.2
    done
    [[ -n $box ]] || { echo "$desktop: no window with START" >&2; return 1; }
    read -r bl bt bw bh <<<"$box"
    nap 0.5
    t0=$EPOCHREALTIME
    DISPLAY=$screen_display xdotool mousemove $((screen_x + bl + bw / 2)) \
      $((screen_y + bt + bh / 2)) click 1
  else
    id=$(window_of "$app_pid" 60)
    [[ -n $id ]] || { echo "$desktop: no window" >&2; return 1; }
    wait_for 30 bash -c "xprop -id $id _NET_FRAME_EXTENTS | grep -q =" || true
    nap 0.5
    t0=$EPOCHREALTIME
    xdotool mousemove --window "$id" 52 28 click 1
  fi
  for ((i = 0; i < 500; i++)); do
    [[ -e $run/0.TXT ]] && break
    nap 0.01
  done
  [[ -e $run/0.TXT ]] || { echo "$desktop: START did not start a run" >&2; return 1; }
  # The last file appears, whole; then the title, where X can read it.
  until [[ -s $run/32767.TXT ]] && (($(stat -c %s "$run/32767.TXT") == last_size)); do
    nap 0.002
  done
  if [[ -n $id ]]; then
    until [[ $(xdotool getwindowname "$id") == 32767 ]]; do nap 0.002; done
  fi
  t1=$EPOCHREALTIME
  window_s=$(elapsed "$t0" "$t1")
  rss_kib=$(awk '/^VmHWM:/ {print $2}' "/proc/$app_pid/status")
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=""
  local files
  files=$(find "$run" -name '*.TXT' ! -name KEY.TXT | wc -l)
  ((files == 32768)) || { echo "$desktop: $files files written, not 32768" >&2; return 1; }
  rm -rf "$run"
}

# All rounds on one desktop, in a subshell of its own so that the session's
# variables and processes end with it.
bench_desktop() (
  local desktop=$1 r headless=() window=() rss=() cli_rss=()
  logs=$(mktemp -d)
  app_pid=""
  finish() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    stop_x_session
    rm -rf "$logs" "$folder"
  }
  trap finish EXIT
  use_runtime_folder "$logs"
  if [[ $desktop == headless ]]; then
    # With a session bus, as start_desktop gives each desktop.
    start_x_session "$logs" && start_session_bus "$logs" || exit 1
  else
    start_desktop "$logs" "$desktop" || exit 1
  fi
  headless_run || exit 1
  for ((r = 0; r < rounds; r++)); do
    headless_run || exit 1
    headless+=("$headless_s")
    cli_rss+=("$cli_rss_kib")
    window_run "$desktop" || exit 1
    window+=("$window_s")
    rss+=("$rss_kib")
  done
  local mh mw
  mh=$(median "${headless[@]}")
  mw=$(median "${window[@]}")
  printf '%-15s window_s %s headless_s %s ratio %s peak_rss_kib %s cli_peak_rss_kib %s | window %s | headless %s | rss %s\n' \
    "$desktop" "$mw" "$mh" "$(awk -v w="$mw" -v h="$mh" 'BEGIN { printf "%.2f", w / h }')" \
    "$(median "${rss[@]}")" "$(median "${cli_rss[@]}")" "${window[*]}" "${headless[*]}" "${rss[*]}"
)

status=0
for desktop in "${desktops[@]}"; do
  echo "$desktop: $rounds rounds..." >&2
  bench_desktop "$desktop" || { echo "$desktop: FAILED" >&2; status=1; }
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
