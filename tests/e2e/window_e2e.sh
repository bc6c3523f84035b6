#!/usr/bin/env bash
# The window program end to end, in a real X server with a window manager,
# driven as a user drives it: place, size and title; START, the title
# counting, STOP and the files; a full run's files byte for byte; a move
# and STOP late in a run; closing
# during a run; closing while idle.
#
# Usage: window_e2e.sh KEYSEQ KEY_FILE [CASE]
# Runs CASE (a case_CASE function below), or every case. Exits 0 on
# success, 1 on failure, 77 (skipped) when Xvfb is missing.

set -u
keyseq=$(realpath "$1")
key_file=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/x_session.sh
source "$here/lib/x_session.sh"
skip_without Xvfb
fail_without openbox xdotool wmctrl xwininfo xprop

make_scratch work e2e runtime
app_pids=()
fuse_pids=() fuse_views=()
stop_apps() {
  local pid view
  for pid in "${app_pids[@]}"; do kill "$pid" 2>/dev/null; done
  # A frozen FUSE server is woken so that its view can be unmounted.
  for pid in "${fuse_pids[@]}"; do kill -CONT "$pid" 2>/dev/null; done
  for view in "${fuse_views[@]}"; do fusermount -uz "$view" 2>/dev/null; done
}
on_teardown stop_apps

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Positions on the window of START (16,16 73x25) and STOP (16,56 75x25).
readonly start_x=52 start_y=28 stop_x=53 stop_y=68

# Sequence file n as the run writes it from the key file's values, and
# every sequence file, 0.TXT to 32767.TXT in order, as one stream, from the
# program that holds the rule of the expected files.
expected_files=${KEYSEQ_EXPECTED_FILES:-}
[[ -x $expected_files ]] ||
  fail "KEYSEQ_EXPECTED_FILES names no program (the build's tests/support/keyseq_expected_files)"
expected_file() { "$expected_files" "$key_file" "$1"; }
all_expected_files() { "$expected_files" "$key_file"; }

# The run writes "%d" texts, so the check compares with the key's lines
# as they are only when each is already in that form.
if [[ $(head -n 256 "$key_file" | tr -d '\r' |
  grep -cvE '^-?(0|[1-9][0-9]*)$') != 0 ]]; then
  fail "$key_file holds lines that are not plain decimal numbers"
fi

title_of() { xdotool getwindowname "$1" 2>/dev/null; }

# Waits until window `id`'s title is a number above `n`.
title_above() {
  local title
  title=$(title_of "$1")
  [[ $title =~ ^[0-9]+$ ]] && ((title > $2))
}

# Waits until the title of window `id` has stayed the same for 5 s, and
# prints it: the run has ended (a file takes well under a millisecond).
settled_title() {
  local id=$1 last="" now stable_since=$SECONDS deadline=$((SECONDS + 120))
  while ((SECONDS < deadline)); do
    now=$(title_of "$id")
    if [[ $now != "$last" ]]; then
      last=$now
      stable_since=$SECONDS
    elif ((SECONDS - stable_since >= 5)); then
      echo "$last"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Checks that files 0.TXT to `last`.TXT are there, `last` complete, and
# none after it, in folder `dir`; but for file `partial` (a number), when
# given, the one a run ended in as it was being written.
check_files() {
  local dir=$1 last=$2 partial=${3:-} n count
  for ((n = 0; n <= last; n++)); do
    [[ -f $dir/$n.TXT ]] || fail "$dir/$n.TXT is missing"
  done
  cmp -s <(expected_file "$last") "$dir/$last.TXT" ||
    fail "$last.TXT is not complete: $(wc -c <"$dir/$last.TXT") bytes"
  [[ $partial == $((last + 1)) || ! -e $dir/$((last + 1)).TXT ]] ||
    fail "$((last + 1)).TXT was written after STOP"
  count=$(find "$dir" -name '*.TXT' ! -name KEY.TXT ! -name "$partial.TXT" | wc -l)
  ((count == last + 1)) || fail "$count sequence files, expected $((last + 1))"
}

# Starts keyseq in a fresh folder `name` holding the key file; sets
# `app_pid` and `app_window`.
start_keyseq() {
  local dir=$work/$1
  mkdir -p "$dir"
  cp "$key_file" "$dir/KEY.TXT"
  (cd "$dir" && exec "$keyseq") >"$work/$1.log" 2>&1 &
  app_pid=$!
  app_pids+=("$app_pid")
  app_window=$(window_of "$app_pid" 60)
  if [[ -z $app_window ]]; then
    kill -0 "$app_pid" 2>/dev/null && echo "keyseq is running" >&2
    echo "keyseq's output:" >&2
    cat "$work/$1.log" >&2
    echo "its windows: $(xdotool search --pid "$app_pid" 2>&1)" >&2
    fail "no window of keyseq appeared"
  fi
}

# Waits up to 60 s for keyseq to exit; fails unless it exits with 0.
expect_exit() {
  local what=$1 status
  wait_for 60 eval '! kill -0 "$app_pid"' || fail "keyseq did not exit $what"
  wait "$app_pid"
  status=$?
  ((status == 0)) || fail "keyseq exited with status $status $what"
}


# Waits (polling as fast as it can, a run is short) until window `id`'s
# title is a number above `n`; fails after 60 s.
title_passes() {
  local id=$1 n=$2 deadline=$((SECONDS + 60)) title
  while ((SECONDS < deadline)); do
    title=$(title_of "$id")
    [[ $title =~ ^[0-9]+$ ]] && ((title > n)) && return 0
  done
  return 1
}

case_start_stop() {
  echo "--- the window, START, STOP"
  start_keyseq run
  dir=$work/run
  [[ $(title_of "$app_window") == Form1 ]] || fail "title is '$(title_of "$app_window")', not Form1"
  wait_for 30 eval '[[ $(outer_geometry "$app_window") == "433 539 119 124" ]]' ||
    fail "window at $(outer_geometry "$app_window") (left top width height), not 433 539 119 124"
  [[ $(xprop -id "$app_window" WM_CLASS) == *'"keyseq", "keyseq"'* ]] ||
    fail "$(xprop -id "$app_window" WM_CLASS)"
  [[ $(xprop -id "$app_window" _NET_WM_ICON_NAME) == *'"keyseq"'* ]] ||
    fail "$(xprop -id "$app_window" _NET_WM_ICON_NAME)"
  [[ -z $(find "$dir" -name '*.TXT' ! -name KEY.TXT) ]] || fail "files written before START"

  xdotool mousemove --window "$app_window" $start_x $start_y click 1
  wait_for 120 title_above "$app_window" 40 || fail "title did not pass 40: '$(title_of "$app_window")'"
  xdotool mousemove --window "$app_window" $stop_x $stop_y click 1
  last=$(settled_title "$app_window") || fail "the title did not settle after STOP"
  [[ $last =~ ^[0-9]+$ ]] || fail "title '$last' after STOP"
  echo "stopped at file $last"
  check_files "$dir" "$last"
  close_window "$app_window"
  expect_exit "when closed while idle"
}

case_full_run() {
  echo "--- a full run"
  start_keyseq full
  dir=$work/full
  wait_for 30 eval '[[ $(outer_geometry "$app_window") == "433 539 119 124" ]]' ||
    fail "window at $(outer_geometry "$app_window")"
  xdotool mousemove --window "$app_window" $start_x $start_y click 1
  last=$(settled_title "$app_window") || fail "the title did not settle after the run"
  [[ $last == 32767 ]] || fail "title '$last' after a full run"
  count=$(find "$dir" -name '*.TXT' ! -name KEY.TXT | wc -l)
  ((count == 32768)) || fail "$count sequence files after a full run"
  expected=$(all_expected_files | sha256sum)
  written=$(seq 0 32767 | sed "s|.*|$dir/&.TXT|" | xargs cat | sha256sum)
  [[ $written == "$expected" ]] || fail "the files of the full run differ from the expected ones"
  echo "32768 files, byte for byte as expected"
  close_window "$app_window"
  expect_exit "when closed after a full run"
}

case_late_stop() {
  echo "--- a move during a run, STOP late in it"
  start_keyseq late-stop
  dir=$work/late-stop
  wait_for 30 eval '[[ $(outer_geometry "$app_window") == "433 539 119 124" ]]' ||
    fail "window at $(outer_geometry "$app_window")"
  xdotool mousemove --window "$app_window" $start_x $start_y click 1
  title_passes "$app_window" 2000 || fail "title did not pass 2000: '$(title_of "$app_window")'"
  xdotool windowmove "$app_window" 200 150
  # The window manager answers the move while the run goes on.
  moved=""
  for ((i = 0; i < 400; i++)); do
    geometry=$(outer_geometry "$app_window")
    if [[ $geometry != "433 539 "* ]]; then
      moved=$(title_of "$app_window")
      break
    fi
  done
  [[ -n $moved ]] || fail "the window did not move during the run"
  ((moved < 30000)) || fail "the move was answered only at file $moved"
  title_passes "$app_window" 24000 || fail "title did not pass 24000: '$(title_of "$app_window")'"
  clicked_at=$(date +%s.%N)
  xdotool mousemove --window "$app_window" $stop_x $stop_y click 1
  last=$(settled_title "$app_window") || fail "the title did not settle after STOP"
  [[ $last =~ ^[0-9]+$ ]] || fail "title '$last' after STOP"
  ((last < 32767)) || fail "STOP clicked late in the run did not stop it"
  check_files "$dir" "$last"
  # The last file was written within a fraction of a second of the click.
  written_at=$(stat -c %.9Y "$dir/$last.TXT")
  awk -v c="$clicked_at" -v w="$written_at" 'BEGIN { exit !(w - c < 0.5) }' ||
    fail "the last file came $(awk -v c="$clicked_at" -v w="$written_at" 'BEGIN { print w - c }') s after STOP"
  echo "moved at file $moved, stopped at file $last," \
    "$(awk -v c="$clicked_at" -v w="$written_at" 'BEGIN { printf "%.3f", w - c }') s after the click"
  close_window "$app_window"
  expect_exit "when closed after STOP"
}

case_close_during_run() {
  echo "--- closing during a run"
  start_keyseq close-during-run
  dir=$work/close-during-run
  wait_for 30 eval '[[ $(outer_geometry "$app_window") == "433 539 119 124" ]]' ||
    fail "window at $(outer_geometry "$app_window")"
  xdotool mousemove --window "$app_window" $start_x $start_y click 1
  wait_for 120 title_above "$app_window" 20 || fail "title did not pass 20"
  close_window "$app_window"
  closed_at=$(title_of "$app_window")
  # The window stays, its title advancing, until STOP.
  wait_for 120 title_above "$app_window" $((closed_at + 20)) ||
    fail "title stopped at '$(title_of "$app_window")' after the close"
  kill -0 "$app_pid" 2>/dev/null || fail "keyseq exited on the close during the run"
  xdotool mousemove --window "$app_window" $stop_x $stop_y click 1
  expect_exit "after STOP"
  last=$(find "$dir" -name '*.TXT' ! -name KEY.TXT | sed 's|.*/||; s|\.TXT$||' | sort -n | tail -n1)
  ((last > closed_at + 20)) || fail "last file $last, but the title passed $((closed_at + 20))"
  echo "closed at file $closed_at, exited after file $last"
  check_files "$dir" "$last"
}

case_stderr_closed() {
  echo "--- started with stderr closed"
  # The display connection must not take descriptor 2: Qt's warnings (here the
  # one about a missing XDG_RUNTIME_DIR) would go into it and the window would
  # never show.
  dir=$work/closed-descriptors
  mkdir -p "$dir"
  cp "$key_file" "$dir/KEY.TXT"
  (cd "$dir" && exec env -u XDG_RUNTIME_DIR TMPDIR="$work" "$keyseq" 2>&-) &
  app_pid=$!
  app_pids+=("$app_pid")
  app_window=$(window_of "$app_pid" 30)
  [[ -n $app_window ]] || fail "no window appeared with descriptor 2 closed"
  xdotool mousemove --window "$app_window" $start_x $start_y click 1
  wait_for 120 title_above "$app_window" 40 || fail "title did not pass 40"
  xdotool mousemove --window "$app_window" $stop_x $stop_y click 1
  last=$(settled_title "$app_window") || fail "the title did not settle after STOP"
  check_files "$dir" "$last"
  close_window "$app_window"
  expect_exit "when closed, started with stderr closed"
}

# The exit status a shell shows for a process that signal `name` (INT, TERM,
# HUP) ended.
signal_status() { echo $((128 + $(kill -l "$1"))); }

# Waits up to `seconds` for keyseq to exit; fails unless signal `name` ended
# it.
expect_signal_exit() {
  local what=$1 name=$2 seconds=$3 status
  wait_for "$seconds" eval '! kill -0 "$app_pid"' ||
    fail "keyseq did not exit within $seconds s $what"
  wait "$app_pid"
  status=$?
  ((status == $(signal_status "$name"))) ||
    fail "keyseq exited with status $status $what, not $(signal_status "$name") (SIG$name)"
}

# The number of the highest sequence file in folder `dir`; -1 when none.
last_file() {
  find "$1" -name '*.TXT' ! -name KEY.TXT | sed 's|.*/||; s|\.TXT$||' |
    sort -n | tail -n1 | grep . || echo -1
}

# Presses START once the window manager has placed the window.
press_start() {
  wait_for 30 eval '[[ $(outer_geometry "$app_window") == "433 539 119 124" ]]' ||
    fail "window at $(outer_geometry "$app_window")"
  xdotool mousemove --window "$app_window" $start_x $start_y click 1
}

case_signal_during_run() {
  echo "--- SIGINT, SIGTERM and SIGHUP during runs: STOP and a close, the signal's status"
  local round name dir last
  for round in 1 2 3 4 5; do
    for name in INT TERM HUP; do
      start_keyseq "signal-$name-$round"
      dir=$work/signal-$name-$round
      press_start
      title_passes "$app_window" $((round * 4000)) ||
        fail "title did not pass $((round * 4000)): '$(title_of "$app_window")'"
      kill -s "$name" "$app_pid"
      expect_signal_exit "on SIG$name during a run" "$name" 30
      last=$(last_file "$dir")
      ((last < 32767)) || fail "SIG$name did not stop the run"
      check_files "$dir" "$last"
      echo "SIG$name: stopped after file $last"
      rm -rf "$dir"
    done
  done
}

case_signal_idle() {
  echo "--- a stop signal to an idle window ends it at once, by that signal"
  start_keyseq idle-before-run
  kill -s INT "$app_pid"
  expect_signal_exit "on SIGINT before a run" INT 5
  start_keyseq idle-after-stop
  press_start
  wait_for 120 title_above "$app_window" 40 || fail "title did not pass 40"
  xdotool mousemove --window "$app_window" $stop_x $stop_y click 1
  last=$(settled_title "$app_window") || fail "the title did not settle after STOP"
  kill -s HUP "$app_pid"
  expect_signal_exit "on SIGHUP after STOP" HUP 5
  check_files "$work/idle-after-stop" "$last"
  # The box of the error that ended a run holds nothing back either.
  start_keyseq idle-error-box
  rm "$work/idle-error-box/KEY.TXT"
  press_start
  wait_for 30 eval '(($(xdotool search --onlyvisible --pid "$app_pid" | wc -l) > 1))' ||
    fail "no error box appeared"
  kill -s TERM "$app_pid"
  expect_signal_exit "on SIGTERM with the error box shown" TERM 5
}

case_signal_ignored() {
  echo "--- SIGHUP ignored when keyseq starts (nohup) stays ignored"
  local dir=$work/ignored closed_at
  mkdir -p "$dir"
  cp "$key_file" "$dir/KEY.TXT"
  (trap '' HUP && cd "$dir" && exec "$keyseq") >"$work/ignored.log" 2>&1 &
  app_pid=$!
  app_pids+=("$app_pid")
  app_window=$(window_of "$app_pid" 60)
  [[ -n $app_window ]] || fail "no window of keyseq appeared"
  kill -s HUP "$app_pid"
  press_start
  wait_for 120 title_above "$app_window" 40 || fail "title did not pass 40"
  kill -s HUP "$app_pid"
  closed_at=$(title_of "$app_window")
  wait_for 120 title_above "$app_window" $((closed_at + 20)) ||
    fail "the run did not go on after SIGHUP: title '$(title_of "$app_window")'"
  xdotool mousemove --window "$app_window" $stop_x $stop_y click 1
  last=$(settled_title "$app_window") || fail "the title did not settle after STOP"
  check_files "$dir" "$last"
  close_window "$app_window"
  expect_exit "when closed after an ignored SIGHUP"
}

# A run through a FUSE view (bindfs) of folder `name`, whose server the case
# stops (SIGSTOP) while the run is in progress, so that the run waits in a
# file call that only the server's answer or a fatal signal ends. Sets
# `dir` (the view), `source` and `fuse_pid`.
start_keyseq_through_fuse() {
  skip_without bindfs fusermount
  local name=$1
  source=$work/$name-source
  dir=$work/$name
  mkdir -p "$source" "$dir"
  cp "$key_file" "$source/KEY.TXT"
  bindfs -f "$source" "$dir" 2>"$work/$name-bindfs.log" &
  fuse_pid=$!
  fuse_pids+=("$fuse_pid")
  fuse_views+=("$dir")
  wait_for 30 test -e "$dir/KEY.TXT" || fail "the FUSE view did not come up"
  (cd "$dir" && exec "$keyseq") >"$work/$name.log" 2>&1 &
  app_pid=$!
  app_pids+=("$app_pid")
  app_window=$(window_of "$app_pid" 60)
  [[ -n $app_window ]] || fail "no window of keyseq appeared"
  press_start
  title_passes "$app_window" 100 || fail "title did not pass 100"
}

# True when process `pid` is gone, or is down to the one thread that a
# fatal signal cannot end before the wait it is in does.
ending_or_gone() {
  [[ ! -e /proc/$1/status ]] || grep -q '^Threads:[[:space:]]*1$' "/proc/$1/status"
}

# Lets the FUSE server go on and, once keyseq has ended, takes the view
# away.
end_fuse_view() {
  kill -CONT "$fuse_pid" 2>/dev/null
  wait_for 30 eval '! kill -0 "$app_pid"' || fail "keyseq did not exit"
  wait_for 30 fusermount -u "$dir" || fail "the FUSE view $dir stayed busy"
  wait "$fuse_pid" 2>/dev/null
}

case_signal_fuse_stall() {
  echo "--- a stop signal while the run waits on a FUSE server"
  local round last
  # The server answers again within the grace: the file is completed.
  for round in 1 2 3 4 5; do
    start_keyseq_through_fuse "fuse-answers-$round"
    kill -STOP "$fuse_pid"
    kill -s TERM "$app_pid"
    sleep 0.1
    kill -CONT "$fuse_pid"
    expect_signal_exit "on SIGTERM while a file call waited 0.1 s" TERM 30
    end_fuse_view
    last=$(last_file "$source")
    check_files "$source" "$last"
    echo "the server answered again: stopped after file $last"
  done
  # It does not: once the grace is over the window is ended by the signal,
  # and everything before the file being built is exact. A request the
  # server has taken holds even a process that a fatal signal ended until
  # it answers; the other threads are gone by then.
  start_keyseq_through_fuse fuse-stalls
  kill -STOP "$fuse_pid"
  kill -s HUP "$app_pid"
  wait_for 10 ending_or_gone "$app_pid" ||
    fail "SIGHUP did not end keyseq while a file call waited: $(grep Threads /proc/"$app_pid"/status)"
  kill -CONT "$fuse_pid"
  expect_signal_exit "on SIGHUP while a file call waited" HUP 10
  end_fuse_view
  last=$(last_file "$source")
  check_files "$source" "$((last - 1))" "$last"
  echo "the server did not answer: ended by SIGHUP, files to $((last - 1)) exact"
  # A second signal ends it at once, by the second. Of two signals pending
  # at once the lower number is taken first, so SIGINT goes first.
  start_keyseq_through_fuse fuse-second
  kill -STOP "$fuse_pid"
  kill -s INT "$app_pid"
  kill -s TERM "$app_pid"
  wait_for 10 ending_or_gone "$app_pid" || fail "SIGTERM did not end keyseq"
  kill -CONT "$fuse_pid"
  expect_signal_exit "on SIGINT then SIGTERM" TERM 10
  end_fuse_view
  echo "a second signal: ended by it"
}

# The cases, each its own CTest entry: tests/e2e/CMakeLists.txt reads their
# names from the case_NAME functions above, so they are listed only there.
# With a CASE, that case alone in an X session of its own; without, each in
# turn in one session.
if (($# > 2)); then
  declare -F "case_$3" >/dev/null || fail "no case '$3' in $0"
  cases=("$3")
else
  mapfile -t cases < <(sed -n 's/^case_\([a-z_]*\)() {$/\1/p' "$0")
fi
start_x_session "$work" || fail "no X session"
for name in "${cases[@]}"; do
  "case_$name"
done
echo "PASS"
