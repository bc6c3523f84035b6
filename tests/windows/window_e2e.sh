#!/usr/bin/env bash
# window_e2e.sh WINE_RUN KEYSEQ_EXE LINUX_CLI KEY_FILE [CASE]
#
# keyseq.exe's window under Wine in a private X server (1024x768) with a
# window manager, driven by xdotool as a user would: its icon, START and
# the title counting, STOP late in a run (the file being built is written,
# no later one), the error box of a missing KEY.TXT (an X window named by
# its caption, the application title), closing while idle and closing
# during a run, and the error box of a 300-character key line within the
# screen; the log-off's messages during a run and while idle. The files are
# compared with the Linux keyseq-cli's. A run is stopped early, to keep the
# test short.
# Exit 77 (skip) without Xvfb, openbox, xdotool or wmctrl.
set -euo pipefail

wine_run=$1 keyseq_exe=$2 linux_cli=$3 key_file=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
# shellcheck source=../e2e/lib/x_session.sh
source "$here/../e2e/lib/x_session.sh"
skip_without Xvfb openbox xdotool wmctrl xprop xwininfo
if [ ! -x "$linux_cli" ]; then
  echo "SKIP: no Linux keyseq-cli at '$linux_cli' to compare with"
  exit 77
fi

user=${KEYSEQ_WINE_USER:-nobody}
make_scratch scratch window-e2e
chmod 755 "$scratch"
keyseq_pid=""
stop_keyseq() { [ -z "$keyseq_pid" ] || kill "$keyseq_pid" 2>/dev/null || true; }
on_teardown stop_keyseq

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The screen of the box that once ran off it.
screen_width=1024 screen_height=768
start_x_session "$scratch" "${screen_width}x$screen_height"

# Every wait below ends at its event, and at once, failing, when keyseq.exe
# has exited first; this bound only ends a wait that nothing else would
# (CTest's TIMEOUT for a case is 900 s).
wait_bound=600

# Fails at once when keyseq.exe has exited, with its status and `when`.
fail_if_exited() {
  [ -n "$keyseq_pid" ] && ! kill -0 "$keyseq_pid" 2>/dev/null || return 0
  local status=0
  wait "$keyseq_pid" || status=$?
  keyseq_pid=""
  echo "keyseq.exe's output:" >&2
  cat "$scratch/keyseq.log" >&2
  fail "keyseq.exe exited with status $status $1"
}

# Polls until `condition...` holds; fails when keyseq.exe exits first,
# saying it did so before `what`, or at the bound.
wait_until() {
  local what=$1 deadline=$((SECONDS + wait_bound))
  shift
  until "$@"; do
    fail_if_exited "before $what"
    ((SECONDS < deadline)) || fail "no $what within $wait_bound s"
    sleep 0.2
  done
}

# Starts keyseq.exe in `folder`; sets keyseq_pid.
start_keyseq() {
  local folder=$1
  [ "$(id -u)" -ne 0 ] || chown -R "$user" "$folder"
  (cd "$folder" && exec "$wine_run" "$keyseq_exe") >"$scratch/keyseq.log" 2>&1 &
  keyseq_pid=$!
}

# Whether a visible X window is named exactly `name`; sets found to its id.
visible_window() {
  found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
  [ -n "$found" ]
}
no_visible_window() { ! visible_window "$1"; }

# Waits for a visible X window named exactly `name`; sets window to its id.
window_named() {
  wait_until "window named $1" visible_window "$1"
  window=$found
}

title_of() { xdotool getwindowname "$1" 2>/dev/null || true; }


title_at_least() {
  local title
  title=$(title_of "$1")
  [[ $title =~ ^[0-9]+$ ]] && ((title >= $2))
}

# Waits until the title of `id` is a number of at least `least`.
wait_for_title_at_least() {
  wait_until "title of at least $2" title_at_least "$1" "$2"
}

# Waits until the run in `folder` has ended, stopped after the file the
# title of `id` names: that file written, the next one absent, and the
# title the same for a second (a file takes well under a millisecond, but
# a loaded machine can hold the run a moment between two files); sets
# settled to it.
settled_title() {
  local id=$1 folder=$2 last="" now deadline=$((SECONDS + wait_bound))
  while :; do
    now=$(title_of "$id")
    [[ $now =~ ^[0-9]+$ ]] && [ "$now" = "$last" ] && [ -e "$folder/$now.TXT" ] &&
      [ ! -e "$folder/$((now + 1)).TXT" ] && { settled=$now; return 0; }
    last=$now
    fail_if_exited "before the run ended"
    ((SECONDS < deadline)) || fail "the title did not settle within $wait_bound s (it reads '$now')"
    sleep 1
  done
}

# Clicks the button at client coordinates x y of window `id`.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
click_start() { click "$1" 52 28; }
click_stop() { click "$1" 53 68; }

# Checks that `folder` holds KEY.TXT and exactly 0.TXT to `last`.TXT, each
# byte-identical to the Linux keyseq-cli's.
expect_files_up_to() {
  local folder=$1 last=$2 count
  count=$(cd "$folder" && ls | grep -vc '^KEY\.TXT$' || true)
  [ "$count" -eq $((last + 1)) ] ||
    fail "$count files in $folder, 0.TXT to $last.TXT expected"
  for n in $(seq 0 "$last"); do
    cmp -s "$folder/$n.TXT" "$scratch/linux/$n.TXT" ||
      fail "$n.TXT differs from the Linux build's"
  done
}

keyseq_exited() { ! kill -0 "$keyseq_pid" 2>/dev/null; }

# Waits for keyseq.exe to end; fails unless it ends with status 0.
expect_exit() {
  local deadline=$((SECONDS + wait_bound)) status=0
  until keyseq_exited; do
    ((SECONDS < deadline)) || fail "keyseq.exe did not exit within $wait_bound s"
    sleep 0.2
  done
  wait "$keyseq_pid" || status=$?
  keyseq_pid=""
  ((status == 0)) || fail "keyseq.exe exited with status $status"
}

# Starts keyseq.exe in `folder` and presses START, which must end in the
# error box; sets form and box.
start_with_error_box() {
  start_keyseq "$1"
  window_named Form1
  form=$window
  click_start "$form"
  window_named keyseq
  box=$window
}

mkdir "$scratch/linux"
cp "$key_file" "$scratch/linux/KEY.TXT"
(cd "$scratch/linux" && "$linux_cli" -q)

case_start_stop() {
  echo "START, the title counting, STOP late in a run, closing while idle"
  mkdir "$scratch/run"
  cp "$key_file" "$scratch/run/KEY.TXT"
  start_keyseq "$scratch/run"
  window_named Form1
  form=$window
  # The window shows MAINICON: Wine hands its sizes to the window manager;
  # without it Wine gives one 32-pixel icon of its own.
  icons=$(xprop -id "$form" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort | tr '\n' ' ')
  [ "$icons" = "Icon (16 x 16) Icon (32 x 32) " ] || fail "the window's icons are '$icons'"
  click_start "$form"
  wait_for_title_at_least "$form" 50
  first=$(title_of "$form")
  wait_for_title_at_least "$form" $((first + 200))
  click_stop "$form"
  settled_title "$form" "$scratch/run"
  stopped=$settled
  expect_files_up_to "$scratch/run" "$stopped"
  close_window "$form"
  expect_exit
  # Once keyseq.exe has ended, nothing can add a file: none came after.
  expect_files_up_to "$scratch/run" "$stopped"
}

# The error box, then on the same window a run closed while it goes on.
case_error_box_then_close_during_run() {
  echo "The error box of a missing KEY.TXT"
  mkdir "$scratch/missing"
  start_with_error_box "$scratch/missing"
  [ "$(title_of "$form")" = Form1 ] || fail "the title changed to '$(title_of "$form")'"
  [ -z "$(ls "$scratch/missing")" ] || fail "files were written"
  xdotool windowactivate --sync "$box" key Return
  wait_until "end of the error box after OK" no_visible_window keyseq
  fail_if_exited "with the error box"

  echo "Closing during a run: the run goes on, STOP ends it, keyseq exits"
  cp "$key_file" "$scratch/missing/KEY.TXT"
  chown "$user" "$scratch/missing/KEY.TXT" 2>/dev/null || true
  click_start "$form"
  wait_for_title_at_least "$form" 20
  close_window "$form"
  # The run goes on, and keyseq.exe with it, for 500 more files: far more
  # than the window takes to get the close, which it looks for at every
  # file.
  before=$(title_of "$form")
  wait_for_title_at_least "$form" $((before + 500))
  click_stop "$form"
  expect_exit
  last=$(cd "$scratch/missing" && ls | grep -v '^KEY' | sed 's/\.TXT$//' | sort -n | tail -n1)
  expect_files_up_to "$scratch/missing" "$last"
}

case_long_key_line_box() {
  echo "The error box of a long key line lies within the screen"
  mkdir "$scratch/long"
  { printf 'x%.0s' $(seq 300); echo; } >"$scratch/long/KEY.TXT"
  start_with_error_box "$scratch/long"
  read -r left top width height < <(outer_geometry "$box")
  echo "  the box: $width x $height at $left,$top"
  ((left >= 0 && top >= 0 && left + width <= screen_width && top + height <= screen_height)) ||
    fail "the box ($width x $height at $left,$top) runs off the ${screen_width}x$screen_height screen"
  xdotool windowactivate --sync "$box" key Return
  close_window "$form"
  expect_exit
}

# Sends keyseq.exe's form the log-off messages (WM_QUERYENDSESSION, then
# WM_ENDSESSION), as the system does, from a second program; fails unless
# the form said yes.
end_session() {
  local answer
  [ -x "${KEYSEQ_END_SESSION:-}" ] ||
    fail "KEYSEQ_END_SESSION names no program (the build's keyseq_end_session.exe)"
  answer=$("$wine_run" "$KEYSEQ_END_SESSION" 2>"$scratch/end_session.log") ||
    fail "keyseq_end_session failed: $(cat "$scratch/end_session.log")"
  [[ $answer == "answered 1"* ]] || fail "the form answered '$answer' to WM_QUERYENDSESSION"
}

case_session_end() {
  echo "Log-off during a run: the file being built is written, keyseq exits"
  local round last
  for round in 1 2 3; do
    mkdir "$scratch/session-$round"
    cp "$key_file" "$scratch/session-$round/KEY.TXT"
    start_keyseq "$scratch/session-$round"
    window_named Form1
    form=$window
    click_start "$form"
    wait_for_title_at_least "$form" $((round * 100))
    end_session
    expect_exit
    last=$(cd "$scratch/session-$round" && ls | grep -v '^KEY' | sed 's/\.TXT$//' | sort -n | tail -n1)
    ((last < 32767)) || fail "the log-off did not stop the run"
    expect_files_up_to "$scratch/session-$round" "$last"
    echo "  stopped after file $last"
  done
  echo "Log-off while idle: keyseq exits at once"
  mkdir "$scratch/session-idle"
  start_keyseq "$scratch/session-idle"
  window_named Form1
  end_session
  expect_exit
  [ -z "$(ls "$scratch/session-idle")" ] || fail "files were written"
}

# The cases, each its own CTest entry windows.window.e2e.NAME:
# tests/windows/CMakeLists.txt reads their names from the case_NAME
# functions above. With a CASE, that case alone; without, each in turn.
if (($# > 4)); then
  declare -F "case_$5" >/dev/null || fail "no case '$5' in $0"
  cases=("$5")
else
  mapfile -t cases < <(sed -n 's/^case_\([a-z_]*\)() {$/\1/p' "$0")
fi
for name in "${cases[@]}"; do
  "case_$name"
done
echo "PASS"
