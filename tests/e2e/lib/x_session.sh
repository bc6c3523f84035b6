# Shared by the window's end-to-end test, its screenshots and its benchmark:
# a private X server (Xvfb) on a free display with a window manager
# (openbox), torn down when the calling script exits. Source it, then call
# start_x_session; DISPLAY is exported.

# Exits 77 (the test is skipped) when one of `tools...` is missing.
skip_without() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# Exits 1 when one of `tools...` is missing: where the test can run at all,
# the set-up installs them.
fail_without() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "FAIL: $tool is not installed" >&2
      exit 1
    fi
  done
}

# Where XDG_RUNTIME_DIR is unset, sets it to a new folder in `folder`: Qt
# would otherwise make a runtime folder of its own in TMPDIR.
use_runtime_folder() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$1/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
  fi
}

# Polls `command...` every 0.1 s until it succeeds; returns 1 after
# `seconds`.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

x_session_pids=()

# Starts a private session bus, as a desktop session has one, and exports
# DBUS_SESSION_BUS_ADDRESS; its pid is appended to the array named by
# `pids` (x_session_pids unless given). `folder` receives its log.
# Without one, a program that needs the bus (mutter's Wayland session,
# xfwm4's settings) would look for one through X11 autolaunch, which a
# fresh machine does not have.
start_session_bus() {
  local folder=$1
  local -n pids=${2:-x_session_pids}
  : >"$folder/bus-address"
  dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$folder/bus-address" >"$folder/dbus.log" 2>&1 &
  pids+=($!)
  if ! wait_for 30 test -s "$folder/bus-address"; then
    echo "the session bus did not start:" >&2
    cat "$folder/dbus.log" >&2
    return 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$folder/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
}

stop_x_session() {
  local pid
  for pid in "${x_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${x_session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  x_session_pids=()
}

window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# Starts Xvfb, which picks a free display itself and names it once it
# takes connections, and exports DISPLAY. The server never resets: by
# default an X server resets when its last client leaves, and a client that
# connects during the reset is refused (a window manager, when the
# server's first client had just gone).
start_xvfb() {
  local folder=$1 size=$2 display_file="$1/display"
  : >"$display_file"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$display_file" >"$folder/xvfb.log" 2>&1 &
  x_session_pids+=($!)
  if ! wait_for 60 test -s "$display_file"; then
    echo "Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
}

# Starts Xvfb, which picks a free display itself, and openbox on it.
# `folder` receives the servers' logs; `size`, the screen's, is 1280x1024
# unless given.
start_x_session() {
  local folder=$1 size=${2:-1280x1024}
  start_xvfb "$folder" "$size" || return 1
  start_window_manager "$folder" openbox openbox --sm-disable
}

# Starts window manager `name`, run as `command...`, on DISPLAY; returns 1,
# with its log (`folder`/NAME.log), when it has not taken the screen within
# 60 s. Programs started in the session draw on it, whatever platform the
# caller's environment names for Qt (the Qt tests use offscreen).
start_window_manager() {
  local folder=$1 name=$2
  shift 2
  export QT_QPA_PLATFORM=xcb
  "$@" >"$folder/$name.log" 2>&1 &
  x_session_pids+=($!)
  if ! wait_for 60 window_manager_running; then
    echo "$name did not start on $DISPLAY:" >&2
    cat "$folder/$name.log" >&2
    return 1
  fi
}

# Closes window `id` as its close box does: asks the window manager
# (_NET_CLOSE_WINDOW, with wmctrl), which sends the window the window
# system's close request (WM_DELETE_WINDOW). Alt+F4 would do the same, but
# only for the window the window manager counts as focused, which a slow
# program (the sanitizer build, one under Wine) may not yet have taken, and
# then the key is lost. Exits 1 when the window manager could not be asked.
close_window() {
  if ! wmctrl -i -c "$1"; then
    echo "FAIL: the window manager was not asked to close window $1" >&2
    exit 1
  fi
}

# The id of the visible window of process `pid`, once it has one (within
# `seconds`); empty when none appeared.
window_of() {
  local pid=$1 seconds=$2 id=""
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [[ -n $id ]] && break
    sleep 0.1
  done
  echo "$id"
}

# "left top width height" of window `id` with its frame, from the client
# area and the frame extents the window manager reports.
outer_geometry() {
  local id=$1 info extents x y w h l=0 r=0 t=0 b=0
  info=$(xwininfo -id "$id") || return 1
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS)
  if [[ $extents == *=* ]]; then
    IFS=', ' read -r l r t b <<<"${extents#*= }"
  fi
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
