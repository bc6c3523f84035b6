#!/usr/bin/env bash
# Screenshots of the window as a user sees it, under Xvfb with openbox:
# idle, during a run, and with the error box of a missing KEY.TXT. Saves
# screenshots/idle.png, screenshots/running.png and screenshots/error.png
# in the repository.
#
# Usage: scripts/screenshots.sh [KEYSEQ]   (default: build/ui/keyseq)
# Needs xvfb, openbox, xdotool, x11-utils and imagemagick.

set -eu
repo=$(dirname "$(dirname "$(realpath "$0")")")
keyseq=$(realpath "${1:-$repo/build/ui/keyseq}")
out=$repo/screenshots

# shellcheck source=../tests/e2e/lib/x_session.sh
source "$repo/tests/e2e/lib/x_session.sh"
fail_without Xvfb openbox xdotool xwininfo xprop import
[[ -x $keyseq ]] || { echo "no keyseq at $keyseq; build it first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-shots-XXXXXX")
app_pid=""
finish() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  stop_x_session
  rm -rf "$work"
}
trap finish EXIT

start_x_session "$work"
mkdir -p "$out"

# The part of the screen around the window, where the error box shows too.
shoot() {
  import -window root -crop 420x320+330+430 +repage "$out/$1"
  echo "$out/$1"
}

start_in() {
  mkdir -p "$work/$1"
  (cd "$work/$1" && exec "$keyseq") >/dev/null 2>&1 &
  app_pid=$!
  window=$(window_of "$app_pid" 60)
  [[ -n $window ]] || { echo "no window appeared" >&2; exit 1; }
  wait_for 30 eval '[[ $(outer_geometry "$window") == "433 539 119 124" ]]' || true
}

title_above() {
  local title
  title=$(xdotool getwindowname "$window")
  [[ $title =~ ^[0-9]+$ ]] && ((title > $1))
}

start_in running
cp "$repo/examples/KEY.TXT" "$work/running/KEY.TXT"
sleep 0.5  # let the window paint before the first shot
shoot idle.png
xdotool mousemove --window "$window" 52 28 click 1
wait_for 60 title_above 1000
shoot running.png
xdotool mousemove --window "$window" 53 68 click 1
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true

start_in error
xdotool mousemove --window "$window" 52 28 click 1
wait_for 30 eval 'xdotool search --onlyvisible --name "^keyseq\$"'
sleep 0.5  # let the box paint
shoot error.png
