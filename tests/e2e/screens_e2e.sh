#!/usr/bin/env bash
# The window on screens of several sizes and scales, each in its own X
# server with a window manager: its frame lies inside the screen's available
# area (the _NET_WORKAREA openbox reports) with its outer size, 119x124
# device-independent pixels; where the form's place, 433,539, leaves it
# inside, it stands exactly there.
#
# Usage: screens_e2e.sh KEYSEQ
# Exits 0 on success, 1 on failure, 77 (skipped) when Xvfb or openbox is
# missing.

set -u
keyseq=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/x_session.sh
source "$here/lib/x_session.sh"
skip_without Xvfb openbox
fail_without xdotool xwininfo xprop

make_scratch work screens-e2e runtime
app_pid=""
stop_app() { [[ -z $app_pid ]] || kill "$app_pid" 2>/dev/null; }
on_teardown stop_app

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The form's place and outer size, in device-independent pixels.
readonly left=433 top=539 width=119 height=124

# Whether window `id`'s outer size is `w` by `h` device pixels, give or
# take `slack`.
outer_size_near() {
  local id=$1 w=$2 h=$3 slack=$4 geometry
  geometry=($(outer_geometry "$id")) || return 1
  ((${#geometry[@]} == 4)) || return 1
  local dw=$((geometry[2] - w)) dh=$((geometry[3] - h))
  ((dw * dw <= slack * slack && dh * dh <= slack * slack))
}

# One row a line: screen size, QT_SCALE_FACTOR.
rows=(
  "1024x768 1"
  "800x600 1"
  "640x480 1"
  "1280x1024 2"
)

for row in "${rows[@]}"; do
  read -r size scale <<<"$row"
  name="$size at scale $scale"
  failures_before=$failures
  if ! start_x_session "$work" "$size"; then
    fail "$name: no X session"
    continue
  fi
  # openbox sets the work area just after it announces itself.
  if ! wait_for 30 eval '[[ $(xprop -root _NET_WORKAREA) == *=* ]]'; then
    fail "$name: openbox set no _NET_WORKAREA"
    stop_x_session
    continue
  fi
  read -r area_x area_y area_w area_h < <(xprop -root _NET_WORKAREA |
    sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}')
  (cd "$work" && exec env QT_SCALE_FACTOR="$scale" "$keyseq") >"$work/keyseq.log" 2>&1 &
  app_pid=$!
  window=$(window_of "$app_pid" 60)
  if [[ -z $window ]]; then
    fail "$name: no window appeared: $(cat "$work/keyseq.log")"
  else
    outer_w=$((width * scale)) outer_h=$((height * scale))
    # The frame takes its outer size once the window manager has put it on.
    # Scaled, the frame's borders are whole device pixels and the window's
    # whole device-independent ones, so the size may be up to one of those
    # off.
    slack=0
    ((scale == 1)) || slack=$scale
    wait_for 30 outer_size_near "$window" "$outer_w" "$outer_h" "$slack" ||
      fail "$name: outer size $(outer_geometry "$window" | cut -d' ' -f3-), not $outer_w $outer_h"
    read -r x y w h <<<"$(outer_geometry "$window")"
    ((x >= area_x && y >= area_y && x + w <= area_x + area_w && y + h <= area_y + area_h)) ||
      fail "$name: frame at $x,$y ${w}x$h outside the available area $area_x,$area_y ${area_w}x$area_h"
    designed_x=$((left * scale)) designed_y=$((top * scale))
    if ((designed_x >= area_x && designed_y >= area_y &&
      designed_x + outer_w <= area_x + area_w && designed_y + outer_h <= area_y + area_h)); then
      ((x == designed_x && y == designed_y)) ||
        fail "$name: frame at $x,$y, not at $designed_x,$designed_y where it fits"
    fi
    ((failures > failures_before)) || echo "ok: $name: frame at $x,$y ${w}x$h"
  fi
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
  stop_x_session
done

((failures == 0)) || exit 1
echo "PASS"
