#!/usr/bin/env bash
# The window as a person sees it, on one desktop's window manager under
# Xvfb: keyseq started as a user starts it (no platform chosen for it), a
# full run, and the top of the window (the frame's title bar and the strip
# inside the window where keyseq draws its title) read from screenshots by
# OCR: "Form1" before the run, the number being built during it, "32767"
# at its end, and never a cut number in the strip. What the title bar shows
# is reported: many frames leave no room for the title at the window's
# width. Then the frame's boxes: the window may be maximised, painted whole
# at that size, and minimised (a WM_CHANGE_STATE request makes it iconic).
# On i3, which tiles the window, the tile is painted and START and STOP are
# at their places.
#
# OCR misreads now and then what a person reads at once; a reading is
# taken again on another screenshot before it fails: at the end of the run,
# where the window no longer changes, until one reads 32767; during it,
# each against the titles the window had while it was taken.
#
# Usage: desktop_title_e2e.sh KEYSEQ KEY_FILE DESKTOP
#   DESKTOP: xfwm4, kwin_x11, kwin_wayland, mutter (X11), mutter_wayland,
#   openbox or i3.
# Exits 0 on success, 1 on failure, 77 (skipped) when Xvfb or the desktop's
# window manager is missing.

set -u
keyseq=$(realpath "$1")
key_file=$(realpath "$2")
desktop=$3
here=$(dirname "$(realpath "$0")")

# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/x_session.sh
source "$here/lib/x_session.sh"
# shellcheck source=lib/desktop_session.sh
source "$here/lib/desktop_session.sh"
case $desktop in
  mutter_wayland) skip_without Xvfb mutter Xwayland ;;
  kwin_wayland) skip_without Xvfb kwin_wayland ;;
  *) skip_without Xvfb "$desktop" ;;
esac
fail_without openbox dbus-daemon xdotool xwininfo xprop wmctrl import convert tesseract

make_scratch work desktop runtime
app_pid=""
stop_app() { [[ -z $app_pid ]] || kill "$app_pid" 2>/dev/null; }
on_teardown stop_app

fail() {
  echo "FAIL ($desktop): $*" >&2
  exit 1
}

start_desktop "$work" "$desktop" || fail "the window manager did not start"
# As a user starts it: the platform is keyseq's to choose.
unset QT_QPA_PLATFORM
mkdir "$work/run"
cp "$key_file" "$work/run/KEY.TXT"
(cd "$work/run" && exec "$keyseq" >"$work/keyseq.log" 2>&1) &
app_pid=$!

if [[ $desktop == kwin_wayland ]]; then
  # A Wayland window: X's tools cannot name it, so it is found on the
  # screenshot of the nested output by the word START, and its title is
  # the number of the last sequence file begun.
  box=""
  for ((i = 0; i < 300; i++)); do
    [[ -n $box ]] && break
    box=$(nested_start_box "$work") || { box=""; sleep 0.2; }
  done
  [[ -n $box ]] || fail "no window with START appeared"
  read -r bl bt bw bh <<<"$box"
  # START's caption is centred in the button, which is 73x25 at 16,16 of
  # the window; the strip is above it, the title bar above that.
  button_x=$((bl + bw / 2 - 36)) button_y=$((bt + bh / 2 - 12))
  # Breeze's title bar is some 30 pixels high; the box holds it.
  top_box="119x56+$((screen_x + button_x - 16))+$((screen_y + button_y - 56))"
  echo "$desktop: START at $((bl + bw / 2)),$((bt + bh / 2)) of the output"
  boxes() { echo "$top_box 119x40+0+0 103x16+16+40"; }
  # The highest n of the n.TXT written so far, by bisection (-1: none).
  current_title() {
    local low=-1 high=32768 middle
    while ((high - low > 1)); do
      middle=$(((low + high) / 2))
      if [[ -e $work/run/$middle.TXT ]]; then low=$middle; else high=$middle; fi
    done
    echo "$low"
  }
  press_start() {
    DISPLAY=$screen_display xdotool mousemove $((screen_x + bl + bw / 2)) \
      $((screen_y + bt + bh / 2)) click 1
  }
  run_ended() { [[ -s $work/run/32767.TXT ]]; }
else
  id=$(window_of "$app_pid" 60)
  [[ -n $id ]] || fail "no window appeared"
  if [[ $desktop == i3 ]]; then
    # i3 reports no frame; the window is tiled once it is wider than drawn.
    wait_for 30 bash -c "xwininfo -id $id | awk '/^ *Width:/ { exit !(\$2 > 119) }'" ||
      fail "i3 did not tile the window"
  else
    wait_for 30 bash -c "xprop -id $id _NET_FRAME_EXTENTS | grep -q =" ||
      fail "the window manager reported no frame"
  fi
  read -r x y w h <<<"$(outer_geometry "$id")"
  echo "$desktop: outer geometry ${w}x${h} at $x,$y"
  boxes() { window_top_boxes "$id"; }
  current_title() { xdotool getwindowname "$id"; }
  # START (16,16 73x25 on the window).
  press_start() { xdotool mousemove --window "$id" 52 28 click 1; }
  run_ended() { [[ $(xdotool getwindowname "$id") == 32767 ]]; }
fi

# The numbers in `words`, one a line: in a word of two digits or more, an
# l, I, |, ! or : is read as 1 and an O or o as 0, as OCR confuses them
# (a 1 at the end of a word is read as : where its foot is thin).
numbers_in() {
  local word
  for word in $1; do
    [[ $word =~ [0-9].*[0-9] ]] && word=$(tr 'lI|!:Oo' '1111100' <<<"$word")
    grep -oE '[0-9]+' <<<"$word"
  done
}

# Reads the top of the window on one screenshot: sets bar_words and
# strip_words.
read_top() {
  local words
  # shellcheck disable=SC2046
  words=$(top_words $(boxes) "$work") || words=$'\n'
  bar_words=$(head -n1 <<<"$words")
  strip_words=$(sed -n 2p <<<"$words")
}

# True when OCR read in the strip `expected` (a regular expression) and no
# other number: reads it again on new screenshots, at most `tries` times
# (the window may not have drawn it yet, OCR may misread it); the last
# readings stay in bar_words and strip_words.
strip_reads() {
  local expected=$1 tries=$2 good
  for ((try = 0; try < tries; try++)); do
    read_top
    good=0
    [[ $strip_words =~ $expected ]] && good=1
    [[ -n $(numbers_in "$(sed -E "s/$expected//g" <<<"$strip_words")") ]] && good=0
    ((good)) && return 0
    echo "$desktop: the strip reads [$strip_words], shot again" >&2
    sleep 0.2
  done
  return 1
}

# OCR reads the 1 of Form1 as l about as often as not, now and then as :.
readonly form1='Form[1lI|!:]'
strip_reads "$form1" 25 ||
  fail "the strip does not read Form1 before the run: [$strip_words]"
echo "$desktop: before the run the title bar reads: [$bar_words]"
echo "$desktop: before the run the strip reads: [$strip_words]"

press_start
title_counts() { [[ $(current_title) =~ ^[1-9][0-9]*$ ]]; }
wait_for 60 title_counts || fail "the title did not start counting"
# Each screenshot against the titles shown while it was taken: the strip is
# drawn a moment after the title is set, so it may show one that came
# shortly before; a cut one, which has lost a digit or more, is below half
# of it.
misread=()
read_during=0
while ((${#misread[@]} < 10)) && ! run_ended; do
  before=$(current_title)
  read_top
  after=$(current_title)
  seen=0 wrong=0
  for n in $(numbers_in "$strip_words"); do
    ((10#$n > after + 1 || 2 * 10#$n < before)) && wrong=1
    seen=1
  done
  if ((seen && !wrong)); then
    read_during=1
    break
  fi
  misread+=("[$strip_words] while the title went from $before to $after")
done
if ((read_during)); then
  for shot in "${misread[@]}"; do echo "$desktop: OCR misread, shot again: $shot"; done
  echo "$desktop: during the run (title $before..$after) the title bar reads: [$bar_words]"
  echo "$desktop: during the run (title $before..$after) the strip reads: [$strip_words]"
elif ((${#misread[@]} > 0)); then
  fail "the strip shows no number of its title during the run:$(printf '\n  %s' "${misread[@]}")"
else
  echo "$desktop: the run ended before the strip was read"
fi

wait_for 120 run_ended || fail "the run did not end at 32767"
strip_reads 32767 20 || fail "the strip does not read 32767 at the end: [$strip_words]"
echo "$desktop: at the end the title bar reads: [$bar_words]"
echo "$desktop: at the end the strip reads: [$strip_words]"

# The colour of pixel `x`,`y` of picture `image`.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# True when window `id`'s client area is painted whole: at its far edges
# and its middle, far outside the form's designed corner, in the colour of
# the form's background left of the strip; START and STOP are where the
# form puts them. Where it is not, prints what is wrong.
painted_whole() {
  local id=$1 info x y w h face point colour words
  info=$(xwininfo -id "$id") || return 1
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  DISPLAY=$screen_display import -window root \
    -crop "${w}x${h}+$((screen_x + x))+$((screen_y + y))" +repage "$work/client.png" ||
    return 1
  face=$(pixel "$work/client.png" 4 4)
  for point in "$((w - 3)) $((h - 3))" "$((w / 2)) $((h / 2))" "$((w - 3)) 4" "4 $((h - 3))"; do
    # shellcheck disable=SC2086
    colour=$(pixel "$work/client.png" $point)
    if [[ $colour != "$face" ]]; then
      echo "at ${point/ /,} of its ${w}x$h client area it is $colour, not $face"
      return 1
    fi
  done
  words=$(image_words "$work/client.png" 73x25+16+16 "$work")
  [[ $words == *START* ]] || { echo "START's place (16,16) reads [$words]"; return 1; }
  words=$(image_words "$work/client.png" 75x25+16+56 "$work")
  [[ $words == *STOP* ]] || { echo "STOP's place (16,56) reads [$words]"; return 1; }
}

# Waits until `property` of window `id` holds every one of `atoms...`.
has_atoms() {
  local id=$1 property=$2 value atom
  shift 2
  value=$(xprop -id "$id" "$property") || return 1
  for atom in "$@"; do [[ $value == *"$atom"* ]] || return 1; done
}

if [[ $desktop == kwin_wayland ]]; then
  # X's tools cannot reach a Wayland window.
  echo "$desktop: minimise and maximise are not checked on a Wayland window"
elif [[ $desktop == i3 ]]; then
  # i3 tiles the window over the screen and has no minimise.
  problem=$(painted_whole "$id") || fail "the tiled window is not painted: $problem"
  echo "$desktop: the tiled window is painted whole, START and STOP in place"
else
  allowed=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
  if [[ $allowed == *=* ]]; then
    for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
      [[ $allowed == *_NET_WM_ACTION_$action* ]] ||
        fail "the window manager does not allow _NET_WM_ACTION_$action: $allowed"
    done
    echo "$desktop: the window manager allows minimise and maximise"
  else
    echo "$desktop: the window manager names no allowed actions"
  fi
  wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz
  wait_for 10 has_atoms "$id" _NET_WM_STATE _NET_WM_STATE_MAXIMIZED_VERT \
    _NET_WM_STATE_MAXIMIZED_HORZ || fail "a maximise request did not maximise the window"
  # Painted once the window manager's new size has reached it.
  for ((try = 0; try < 50; try++)); do
    problem=$(painted_whole "$id") && break
    sleep 0.2
  done
  [[ -z $problem ]] || fail "the maximised window is not painted: $problem"
  read -r x y w h <<<"$(outer_geometry "$id")"
  echo "$desktop: maximised to ${w}x${h}, painted whole"
  wmctrl -i -r "$id" -b remove,maximized_vert,maximized_horz
  # What a task bar sends: WM_CHANGE_STATE, IconicState.
  xdotool windowminimize "$id"
  wait_for 10 bash -c "xprop -id $id WM_STATE | grep -q 'window state: Iconic'" ||
    fail "a minimise request (WM_CHANGE_STATE) did not make the window iconic"
  echo "$desktop: a minimise request made the window iconic"
fi
echo "PASS ($desktop)"
