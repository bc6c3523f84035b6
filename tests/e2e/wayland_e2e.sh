#!/usr/bin/env bash
# The window program under Wayland: Weston's headless backend (no display
# needed), the window driven through AT-SPI, as Weston gives a test no
# pointer. It starts with a frame named Form1 and Qt's own title bar (Weston
# draws none, so keyseq keeps Qt's buffers there); a full run's files are byte
# for byte as expected and its title reaches the compositor at the paced
# rate, each followed by a new frame (Qt's own title bar is redrawn), and
# exactly at the end; STOP late in a run; the error box; closing while idle
# and during a run, asked by the compositor as its close box would. The
# cases are in wayland_cases.py.
#
# Usage: wayland_e2e.sh KEYSEQ KEY_FILE CLOSE_MODULE [CASE...]
# (CLOSE_MODULE: weston_close.so, built where libweston-10-dev is found.)
# Runs the CASEs of wayland_cases.py, or every case.
# Exits 0 on success, 1 on failure, 77 (skipped) when Weston is missing or
# cannot start.

set -u
keyseq=$(realpath "$1")
key_file=$(realpath "$2")
close_module=${3:-}
here=$(dirname "$(realpath "$0")")

if ! command -v weston >/dev/null; then
  echo "SKIP: weston is not installed"
  exit 77
fi
if [[ -z $close_module || ! -f $close_module ]]; then
  echo "FAIL: the Weston close module was not built (needs libweston-10-dev)" >&2
  exit 1
fi
close_module=$(realpath "$close_module")
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/x_session.sh
source "$here/lib/x_session.sh"
# shellcheck source=lib/atspi_session.sh
source "$here/lib/atspi_session.sh"
skip_without_atspi

# Under Weston Qt loads the system's GL driver, which leaves allocations
# behind in a module it has unloaded by the exit, so that no suppression
# can name it: in the sanitizer build keyseq runs here without leak
# checking.
if [[ ${ASAN_OPTIONS:-} == *detect_leaks=1* ]]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS//detect_leaks=1/detect_leaks=0}
fi

make_scratch work wayland own-runtime

socket=keyseq-e2e
export KEYSEQ_WESTON_CLOSE_FIFO="$work/close"
mkfifo "$KEYSEQ_WESTON_CLOSE_FIFO"
env -u DISPLAY -u WAYLAND_DISPLAY weston --backend=headless-backend.so \
  --socket="$socket" --idle-time=0 --width=1024 --height=768 \
  --modules="$close_module" >"$work/weston.log" 2>&1 &
scratch_pids+=($!)
if ! wait_for 30 test -S "$XDG_RUNTIME_DIR/$socket"; then
  if grep -q "Failed to load module" "$work/weston.log"; then
    echo "FAIL: $(grep "Failed to load module" "$work/weston.log")" >&2
    exit 1
  fi
  echo "SKIP: Weston cannot start here:"
  tail -n 20 "$work/weston.log"
  exit 77
fi
if grep -q "weston_close:" "$work/weston.log"; then
  echo "FAIL: $(grep "weston_close:" "$work/weston.log")" >&2
  exit 1
fi
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY
start_atspi_session "$work" || { echo "FAIL: no AT-SPI session" >&2; exit 1; }
PYTHONPATH="$here/lib" /usr/bin/python3 "$here/wayland_cases.py" "$keyseq" "$key_file" "$work" \
  "$KEYSEQ_WESTON_CLOSE_FIFO" "${@:4}"
