#!/usr/bin/env bash
# window_e2e.sh WINE_RUN KEYSEQ_EXE LINUX_CLI KEY_FILE [CASE]
#
# keyseq.exe's window under Wine in a private X server with a window
# manager, driven by xdotool as a user would: START and the title counting,
# STOP late in a run (the file being built is written, no later one), the
# error box of a missing KEY.TXT (an X window named by its caption, the
# application title), closing while idle and closing during a run. The
# files are compared with the Linux keyseq-cli's. A run is stopped early:
# under Wine each event servicing is a round trip to the Wine server.
# Exit 77 (skip) without Xvfb, openbox or xdotool.
set -euo pipefail

wine_run=$1 keyseq_exe=$2 linux_cli=$3 key_file=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

for tool in Xvfb openbox xdotool xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if [ ! -x "$linux_cli" ]; then
  echo "SKIP: no Linux keyseq-cli at '$linux_cli' to compare with"
  exit 77
fi

# shellcheck source=../e2e/lib/x_session.sh
source "$here/../e2e/lib/x_session.sh"

user=${KEYSEQ_WINE_USER:-nobody}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-window-e2e.XXXXXX")
chmod 755 "$scratch"
keyseq_pid=""
cleanup() {
  [ -z "$keyseq_pid" ] || kill "$keyseq_pid" 2>/dev/null || true
  stop_x_session
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_x_session "$scratch"

# Starts keyseq.exe in `folder`; sets keyseq_pid.
start_keyseq() {
  local folder=$1
  [ "$(id -u)" -ne 0 ] || chown -R "$user" "$folder"
  (cd "$folder" && exec "$wine_run" "$keyseq_exe") >"$scratch/keyseq.log" 2>&1 &
  keyseq_pid=$!
}

# The id of the visible X window named exactly `name`, within `seconds`.
window_named() {
  local name=$1 seconds=$2 id=""
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  echo "$id"
}

title_of() { xdotool getwindowname "$1" 2>/dev/null || true; }

# Waits until the title of `id` is a number of at least `least`.
wait_for_title_at_least() {
  local id=$1 least=$2 seconds=$3 title
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    title=$(title_of "$id")
    [[ $title =~ ^[0-9]+$ ]] && ((title >= least)) && return 0
    sleep 0.2
  done
  fail "the title did not reach $least (it reads '$(title_of "$id")')"
}

# Waits until the title of `id` stays the same for a second; prints it.
settled_title() {
  local id=$1 last="" now
  for _ in $(seq 120); do
    now=$(title_of "$id")
    [ -n "$now" ] && [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last=$now
    sleep 1
  done
  fail "the title never settled"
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

# Waits for keyseq.exe to end within `seconds`; fails when it does not.
expect_exit_within() {
  local seconds=$1
  for _ in $(seq $((seconds * 5))); do
    if ! kill -0 "$keyseq_pid" 2>/dev/null; then
      wait "$keyseq_pid" || fail "keyseq.exe exited with status $?"
      keyseq_pid=""
      return 0
    fi
    sleep 0.2
  done
  fail "keyseq.exe did not exit"
}

mkdir "$scratch/linux"
cp "$key_file" "$scratch/linux/KEY.TXT"
(cd "$scratch/linux" && "$linux_cli" -q)

case_start_stop() {
  echo "START, the title counting, STOP late in a run, closing while idle"
  mkdir "$scratch/run"
  cp "$key_file" "$scratch/run/KEY.TXT"
  start_keyseq "$scratch/run"
  form=$(window_named Form1 120)
  [ -n "$form" ] || fail "no window named Form1 appeared"
  click_start "$form"
  wait_for_title_at_least "$form" 50 60
  first=$(title_of "$form")
  wait_for_title_at_least "$form" $((first + 200)) 120
  click_stop "$form"
  stopped=$(settled_title "$form")
  expect_files_up_to "$scratch/run" "$stopped"
  xdotool windowactivate --sync "$form" key --clearmodifiers alt+F4
  expect_exit_within 20
}

# The error box, then on the same window a run closed while it goes on.
case_error_box_then_close_during_run() {
  echo "The error box of a missing KEY.TXT"
  mkdir "$scratch/missing"
  start_keyseq "$scratch/missing"
  form=$(window_named Form1 120)
  [ -n "$form" ] || fail "no window named Form1 appeared"
  click_start "$form"
  box=$(window_named keyseq 60)
  [ -n "$box" ] || fail "no error box named keyseq appeared"
  [ "$(title_of "$form")" = Form1 ] || fail "the title changed to '$(title_of "$form")'"
  [ -z "$(ls "$scratch/missing")" ] || fail "files were written"
  xdotool windowactivate --sync "$box" key Return
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name '^keyseq$' 2>/dev/null || true)" ] && break
    sleep 0.2
  done
  [ -z "$(xdotool search --onlyvisible --name '^keyseq$' 2>/dev/null || true)" ] ||
    fail "the error box stayed after OK"
  kill -0 "$keyseq_pid" || fail "keyseq.exe ended with the error box"

  echo "Closing during a run: the run goes on, STOP ends it, keyseq exits"
  cp "$key_file" "$scratch/missing/KEY.TXT"
  chown "$user" "$scratch/missing/KEY.TXT" 2>/dev/null || true
  click_start "$form"
  wait_for_title_at_least "$form" 20 60
  xdotool windowactivate --sync "$form" key --clearmodifiers alt+F4
  sleep 1
  kill -0 "$keyseq_pid" 2>/dev/null || fail "keyseq.exe ended in the middle of a run"
  before=$(title_of "$form")
  wait_for_title_at_least "$form" $((before + 20)) 60
  click_stop "$form"
  expect_exit_within 60
  last=$(cd "$scratch/missing" && ls | grep -v '^KEY' | sed 's/\.TXT$//' | sort -n | tail -n1)
  expect_files_up_to "$scratch/missing" "$last"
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
