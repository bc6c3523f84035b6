#!/usr/bin/env bash
# The title bar as a person sees it, on one desktop's window manager under
# Xvfb: keyseq started as a user starts it (no platform chosen for it), a
# full run, and the title bar read from screenshots by OCR: "Form1" before
# the run, the number being built during it, "32767" at its end, and never
# a cut number. On KDE (kwin_x11), whose frame leaves no room for the title
# at the window's width, keyseq shows it inside the window, which is read
# there; on openbox, whose frame leaves none either, the test checks only
# that no cut number shows.
#
# Usage: desktop_title_e2e.sh KEYSEQ KEY_FILE DESKTOP
#   DESKTOP: xfwm4, kwin_x11, mutter (X11), mutter_wayland or openbox.
# Exits 0 on success, 1 on failure, 77 (skipped) when Xvfb or the desktop's
# window manager is missing.

set -u
keyseq=$(realpath "$1")
key_file=$(realpath "$2")
desktop=$3
here=$(dirname "$(realpath "$0")")

if [[ -f $here/lib/x_session.sh ]]; then
  source "$here/lib/x_session.sh"
else
  source "$here/../../ui/e2e/x_session.sh"
fi
source "$here/lib/desktop_session.sh"
skip_without Xvfb "${desktop%_wayland}"
fail_without openbox xdotool xwininfo xprop import convert tesseract

# Where the number is read: the title bar, or the strip inside the window.
place=bar
case $desktop in
  xfwm4 | mutter | mutter_wayland) readable=1 ;;
  kwin_x11) readable=1 place=strip ;;
  *) readable=0 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-desktop-XXXXXX")
use_runtime_folder "$work"
app_pid=""
finish() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  stop_x_session
  rm -rf "$work"
}
trap finish EXIT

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
id=$(window_of "$app_pid" 60)
[[ -n $id ]] || fail "no window appeared"
wait_for 30 bash -c "xprop -id $id _NET_FRAME_EXTENTS | grep -q =" ||
  fail "the window manager reported no frame"
read -r x y w h <<<"$(outer_geometry "$id")"
echo "$desktop: outer geometry ${w}x${h} at $x,$y"

# The numbers in `words`, one a line: in a word of two digits or more, an
# l, I or | is read as 1 and an O or o as 0, as OCR confuses them.
numbers_in() {
  local word
  for word in $1; do
    [[ $word =~ [0-9].*[0-9] ]] && word=$(tr 'lI|Oo' '11100' <<<"$word")
    grep -oE '[0-9]+' <<<"$word"
  done
}

# Waits until OCR reads `text` in the title bar; prints the last words.
read_until() {
  local text=$1 tries=$2 words=""
  for ((i = 0; i < tries; i++)); do
    words=$(title_bar_words "$id" "$work" "$place")
    [[ $words == *"$text"* ]] && break
    sleep 0.2
  done
  echo "$words"
}

# OCR reads the 1 of Form1 as l about as often as not.
words=$(read_until Form $((readable ? 25 : 1)))
echo "$desktop: before the run the $place reads: [$words]"
if ((readable)) && [[ ! $words =~ Form[1lI|] ]]; then
  fail "the title bar does not read Form1: [$words]"
fi

# START (16,16 73x25 on the window).
xdotool mousemove --window "$id" 52 28 click 1
wait_for 60 bash -c "[[ \$(xdotool getwindowname $id) =~ ^[1-9][0-9]*$ ]]" ||
  fail "the title did not start counting"
before=$(xdotool getwindowname "$id")
words=$(title_bar_words "$id" "$work" "$place")
after=$(xdotool getwindowname "$id")
echo "$desktop: during the run (title $before..$after) the $place reads: [$words]"
seen=0
for n in $(numbers_in "$words"); do
  # The window manager may draw a title a little behind the window's.
  if ((10#$n > after || 10#$n + 3000 < before)) || ((${#n} < ${#before} && ${#n} < ${#after})); then
    fail "the title bar shows $n while the title went from $before to $after"
  fi
  seen=1
done
if ((readable && !seen)) && ((after != 32767)); then
  fail "the title bar shows no number during the run: [$words]"
fi

wait_for 120 bash -c "[[ \$(xdotool getwindowname $id) == 32767 ]]" ||
  fail "the run did not end at 32767"
words=$(read_until 32767 $((readable ? 50 : 1)))
echo "$desktop: at the end the $place reads: [$words]"
for n in $(numbers_in "$words"); do
  [[ $n == 32767 ]] || fail "the title bar shows $n at the end"
done
if ((readable)) && [[ $words != *32767* ]]; then
  fail "the title bar does not read 32767 at the end: [$words]"
fi
if ((!readable)); then
  echo "$desktop: its frame leaves no room for the title at this width"
fi
if [[ $place == strip ]]; then
  echo "$desktop: the title bar reads: [$(title_bar_words "$id" "$work" bar)]"
fi
echo "PASS ($desktop)"
