#!/usr/bin/env bash
# keyseq started against displays that answer and displays that do not, as
# a stale DISPLAY or WAYLAND_DISPLAY leaves them: where no display Qt tries
# answers, one line on stderr and exit status 1 (never Qt's abort); where
# one answers, the window opens on it; QT_QPA_PLATFORM decides where it is
# set.
#
# Usage: display_e2e.sh KEYSEQ
# Exits 0 on success, 1 on failure, 77 (skipped) when a row needs Xvfb or
# Weston and it is missing (the other rows still run).

set -u
keyseq=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/x_session.sh
source "$here/lib/x_session.sh"

make_scratch work display-e2e
# The Wayland sockets, live and dead, live here.
runtime=$work/runtime
mkdir -m 700 "$runtime"

failures=0
skipped=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A display number no X server holds, and a Wayland socket that is not there.
dead_x=150
while [[ -e /tmp/.X11-unix/X$dead_x || -e /tmp/.X$dead_x-lock ]]; do dead_x=$((dead_x + 1)); done
dead_x=":$dead_x"
dead_wayland=keyseq-dead-wayland

live_x=""
if command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null &&
  command -v xprop >/dev/null; then
  if start_x_session "$work"; then
    live_x=$DISPLAY
  else
    fail "Xvfb with openbox did not start"
  fi
fi
unset DISPLAY QT_QPA_PLATFORM

live_wayland=""
if command -v weston >/dev/null; then
  XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=keyseq-e2e \
    --idle-time=0 >"$work/weston.log" 2>&1 &
  scratch_pids+=($!)
  if wait_for 30 test -S "$runtime/keyseq-e2e"; then
    live_wayland=keyseq-e2e
  else
    fail "Weston did not start: $(tail -n 5 "$work/weston.log")"
  fi
fi

# The system's words for a display socket nobody listens at.
x_cause='(Connection refused|No such file or directory)'
wayland_cause='No such file or directory'

# One row a line: name | environment (NAME=VALUE ...) | what happens:
#   line REGEX   one line on stderr matching REGEX whole, exit status 1
#   x11          the window appears on the live X server
#   wayland      the window appears on the live compositor
#   runs         keyseq is still running after 3 s
rows=(
  "a dead DISPLAY|DISPLAY=$dead_x|line keyseq: Cannot open display $dead_x: $x_cause\."
  "a dead WAYLAND_DISPLAY|WAYLAND_DISPLAY=$dead_wayland|line keyseq: Cannot open display $dead_wayland: $wayland_cause\."
  "both dead|DISPLAY=$dead_x WAYLAND_DISPLAY=$dead_wayland|line keyseq: Cannot open display $dead_wayland: $wayland_cause, nor display $dead_x: $x_cause\."
  "a dead Wayland session's default socket|XDG_SESSION_TYPE=wayland DISPLAY=$dead_x|line keyseq: Cannot open display wayland-0: $wayland_cause, nor display $dead_x: $x_cause\."
  "both dead, QT_QPA_PLATFORM=offscreen|DISPLAY=$dead_x WAYLAND_DISPLAY=$dead_wayland QT_QPA_PLATFORM=offscreen|runs"
  "a live DISPLAY, a dead WAYLAND_DISPLAY|DISPLAY=@live_x WAYLAND_DISPLAY=$dead_wayland|x11"
  "a live DISPLAY in a Wayland session without a compositor|DISPLAY=@live_x XDG_SESSION_TYPE=wayland|x11"
  "a live DISPLAY, a dead WAYLAND_DISPLAY, QT_QPA_PLATFORM=xcb|DISPLAY=@live_x WAYLAND_DISPLAY=$dead_wayland QT_QPA_PLATFORM=xcb|x11"
  "a live DISPLAY, a dead WAYLAND_DISPLAY, QT_QPA_PLATFORM=wayland|DISPLAY=@live_x WAYLAND_DISPLAY=$dead_wayland QT_QPA_PLATFORM=wayland|line keyseq: Cannot open display $dead_wayland: $wayland_cause\."
  "a dead DISPLAY, a live WAYLAND_DISPLAY|DISPLAY=$dead_x WAYLAND_DISPLAY=@live_wayland|wayland"
  "a dead DISPLAY, a live WAYLAND_DISPLAY, QT_QPA_PLATFORM=xcb|DISPLAY=$dead_x WAYLAND_DISPLAY=@live_wayland QT_QPA_PLATFORM=xcb|line keyseq: Cannot open display $dead_x: $x_cause\."
)

for row in "${rows[@]}"; do
  IFS='|' read -r name assignments expect <<<"$row"
  if [[ $assignments == *@live_x* && -z $live_x ]] ||
    [[ $assignments == *@live_wayland* && -z $live_wayland ]]; then
    echo "SKIP: $name (needs $([[ $assignments == *@live_x* ]] && echo Xvfb with openbox || echo Weston))"
    skipped=$((skipped + 1))
    continue
  fi
  assignments=${assignments//@live_x/$live_x}
  assignments=${assignments//@live_wayland/$live_wayland}
  read -r -a environment <<<"$assignments"
  log=$work/stderr
  failures_before=$failures
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM \
    -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$runtime" WAYLAND_DEBUG=client "${environment[@]}" \
    "$keyseq") 2>"$log" &
  pid=$!
  scratch_pids+=("$pid")
  case $expect in
    line\ *)
      if ! wait_for 30 eval '! kill -0 "$pid"'; then
        fail "$name: keyseq is still running"
        kill "$pid"
        continue
      fi
      wait "$pid"
      status=$?
      ((status == 1)) || fail "$name: exit status $status, not 1"
      lines=$(wc -l <"$log")
      ((lines == 1)) || fail "$name: $lines lines on stderr: $(cat "$log")"
      [[ $(head -n 1 "$log") =~ ^${expect#line }$ ]] || fail "$name: '$(head -n 1 "$log")'"
      ;;
    x11)
      window=$(DISPLAY=$live_x window_of "$pid" 30)
      [[ -n $window ]] || fail "$name: no window appeared on the X server: $(grep -v '^\[' "$log")"
      ;;
    wayland)
      wait_for 30 grep -qE 'xdg_toplevel@[0-9]+\.set_title\("Form1"\)' "$log" ||
        fail "$name: no window appeared on the compositor: $(grep -v '^\[' "$log")"
      ;;
    runs)
      sleep 3
      kill -0 "$pid" 2>/dev/null || fail "$name: keyseq ended: $(cat "$log")"
      ;;
  esac
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  ((failures > failures_before)) || echo "ok: $name"
done

((failures == 0)) || exit 1
((skipped == 0)) || exit 77
echo "PASS"
