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
#   DESKTOP: xfwm4, kwin_x11, kwin_wayland, mutter (X11), mutter_wayland or
#   openbox.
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
fail_without openbox dbus-daemon xdotool xwininfo xprop import convert tesseract

# Where the number is read: the title bar, or the strip inside the window.
place=bar
case $desktop in
  xfwm4 | mutter | mutter_wayland) readable=1 ;;
  kwin_x11 | kwin_wayland) readable=1 place=strip ;;
  *) readable=0 ;;
esac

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
  output_shot() {
    DISPLAY=$screen_display import -window root \
      -crop "${nested_width}x${nested_height}+$screen_x+$screen_y" +repage "$work/output.png"
  }
  # "left top width height" of the word START on the output, scaled by two
  # for OCR.
  start_box() {
    output_shot || return 1
    convert "$work/output.png" -colorspace Gray -resize 200% "$work/output-ocr.png"
    tesseract "$work/output-ocr.png" - --psm 11 tsv 2>/dev/null |
      awk -F '\t' '$12 == "START" { print int($7 / 2), int($8 / 2), int($9 / 2), int($10 / 2); found = 1; exit }
                   END { exit !found }'
  }
  box=""
  for ((i = 0; i < 300; i++)); do
    [[ -n $box ]] && break
    box=$(start_box) || { box=""; sleep 0.2; }
  done
  [[ -n $box ]] || fail "no window with START appeared"
  read -r bl bt bw bh <<<"$box"
  # START's caption is centred in the button, which is 73x25 at 16,16 of
  # the window; the strip is above it, the title bar above that.
  button_x=$((bl + bw / 2 - 36)) button_y=$((bt + bh / 2 - 12))
  strip="103x16+$((screen_x + button_x))+$((screen_y + button_y - 16))"
  bar="119x40+$((screen_x + button_x - 16))+$((screen_y + button_y - 56))"
  echo "$desktop: START at $((bl + bw / 2)),$((bt + bh / 2)) of the output"
  place=strip
  place_words() { region_words "$strip" "$work"; }
  bar_words() { region_words "$bar" "$work"; }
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
  wait_for 30 bash -c "xprop -id $id _NET_FRAME_EXTENTS | grep -q =" ||
    fail "the window manager reported no frame"
  read -r x y w h <<<"$(outer_geometry "$id")"
  echo "$desktop: outer geometry ${w}x${h} at $x,$y"
  place_words() { title_bar_words "$id" "$work" "$place"; }
  bar_words() { title_bar_words "$id" "$work" bar; }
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

# Reads the place until OCR's words match `pattern`, at most `tries`
# times (the window manager may not have drawn the title yet); prints the
# last words.
read_until() {
  local pattern=$1 tries=$2 words=""
  for ((i = 0; i < tries; i++)); do
    words=$(place_words)
    [[ $words =~ $pattern ]] && break
    sleep 0.2
  done
  echo "$words"
}

# OCR reads the 1 of Form1 as l about as often as not, now and then as :.
readonly form1='Form[1lI|!:]'
words=$(read_until "$form1" $((readable ? 25 : 1)))
echo "$desktop: before the run the $place reads: [$words]"
if ((readable)) && [[ ! $words =~ $form1 ]]; then
  fail "the title bar does not read Form1: [$words]"
fi

press_start
title_counts() { [[ $(current_title) =~ ^[1-9][0-9]*$ ]]; }
wait_for 60 title_counts || fail "the title did not start counting"
before=$(current_title)
words=$(place_words)
after=$(current_title)
echo "$desktop: during the run (title $before..$after) the $place reads: [$words]"
seen=0
for n in $(numbers_in "$words"); do
  # The window manager may draw a title behind the window's, but a cut
  # one, which has lost a digit or more, is below half of it.
  if ((10#$n > after + 1 || 2 * 10#$n < before)); then
    fail "the title bar shows $n while the title went from $before to $after"
  fi
  seen=1
done
if ((readable && !seen)) && ((after != 32767)); then
  fail "the title bar shows no number during the run: [$words]"
fi

wait_for 120 run_ended || fail "the run did not end at 32767"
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
  echo "$desktop: the title bar reads: [$(bar_words)]"
fi
echo "PASS ($desktop)"
