#!/usr/bin/env bash
# A session bus that accepts connections and never answers (a stopped or
# wedged bus) does not hold the window up: under Xvfb with openbox, keyseq
# with DBUS_SESSION_BUS_ADDRESS naming such a socket shows its window, a
# full run ends at 32767 with its last file written, and stderr holds one
# line that says the bus does not answer.
#
# Usage: silent_bus_e2e.sh KEYSEQ KEY_FILE
# Exits 0 on success, 1 on failure, 77 (skipped) when Xvfb is missing.

set -u
keyseq=$(realpath "$1")
key_file=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/x_session.sh
source "$here/lib/x_session.sh"
skip_without Xvfb
fail_without openbox xdotool python3

make_scratch work bus runtime

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_x_session "$work" || fail "no X session"

# The silent bus: it accepts every connection and holds it, reading nothing.
socket="$work/silent-bus"
python3 -c '
import socket, sys
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(16)
held = []
while True:
    held.append(server.accept()[0])
' "$socket" &
scratch_pids+=($!)
wait_for 30 test -S "$socket" || fail "the silent bus did not start"

mkdir "$work/run"
cp "$key_file" "$work/run/KEY.TXT"
(cd "$work/run" && DBUS_SESSION_BUS_ADDRESS="unix:path=$socket" exec "$keyseq" \
  >"$work/out" 2>"$work/err") &
scratch_pids+=($!)
id=$(window_of "${scratch_pids[-1]}" 30)
[[ -n $id ]] || fail "no window appeared within 30 s"
xdotool mousemove --window "$id" 52 28 click 1
wait_for 120 bash -c "[[ \$(xdotool getwindowname $id) == 32767 ]]" ||
  fail "the run did not end at 32767"
wait_for 30 test -s "$work/run/32767.TXT" || fail "32767.TXT was not written"
expected="keyseq: The session bus unix:path=$socket does not answer; the window goes on without it."
[[ $(cat "$work/err") == "$expected" ]] ||
  fail "stderr is not the one line about the bus: $(cat "$work/err")"
echo "PASS"
