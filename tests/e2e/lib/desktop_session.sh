# Desktops for the title bar's end-to-end test: a window manager of a
# desktop on a private X server (Xvfb), and the title bar of a window read
# from a screenshot by OCR (tesseract). Source it after x_session.sh.

# Where screenshots are taken: the X server (Xvfb) and the place on it of
# the screen that DISPLAY shows, which is not Xvfb's where a nested
# compositor shows it in a window of its own.
screen_display=""
screen_x=0
screen_y=0

# Starts Xvfb, then window manager `desktop` on it: xfwm4 (Xfce), kwin_x11
# (KDE Plasma, Breeze), mutter (GNOME on X11), openbox or i3 (tiling, with
# a configuration of its own that starts nothing else); or for
# mutter_wayland, GNOME's Wayland session: mutter nested in a window on
# Xvfb, with XWayland, DISPLAY and WAYLAND_DISPLAY naming its X server and
# its compositor as a GNOME session's do. Compositing managers of X stay
# off, so that a screenshot of the root window shows what is drawn.
# Each desktop gets a session bus of its own, as a desktop session has.
# Returns 1 when either does not start; `folder` receives the logs.
start_desktop() {
  local folder=$1 desktop=$2
  start_xvfb "$folder" 1280x1024 || return 1
  export QT_QPA_PLATFORM=xcb
  screen_display=$DISPLAY
  start_session_bus "$folder" || return 1
  [[ $desktop == mutter_wayland ]] && { start_nested_mutter "$folder"; return; }
  [[ $desktop == kwin_wayland ]] && { start_nested_kwin "$folder"; return; }
  local command
  case $desktop in
    xfwm4) command=(xfwm4 --compositor=off --sm-client-disable) ;;
    kwin_x11) command=(env KWIN_COMPOSE=N kwin_x11 --replace) ;;
    mutter) command=(mutter --x11 --replace --sm-disable) ;;
    openbox) command=(openbox --sm-disable) ;;
    i3)
      printf '# i3 config file (v4)\nfont pango:monospace 8\n' >"$folder/i3.config"
      command=(i3 -c "$folder/i3.config")
      ;;
    *) echo "no such desktop: $desktop" >&2; return 1 ;;
  esac
  start_window_manager "$folder" "$desktop" "${command[@]}"
}

# mutter as GNOME's Wayland compositor, nested in a window on Xvfb, with its
# own runtime folder; exports what a GNOME Wayland session sets.
start_nested_mutter() {
  local folder=$1 runtime="$1/wayland-runtime" xwayland="" display=""
  mkdir -m 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime mutter --nested --wayland --wayland-display=keyseq-wayland \
    >"$folder/mutter_wayland.log" 2>&1 &
  x_session_pids+=($!)
  local mutter=$!
  wait_for 60 test -S "$runtime/keyseq-wayland" &&
    wait_for 60 pgrep -P "$mutter" -x Xwayland || {
    echo "mutter did not start nested on $DISPLAY:" >&2
    cat "$folder/mutter_wayland.log" >&2
    return 1
  }
  xwayland=$(pgrep -P "$mutter" -x Xwayland)
  x_session_pids+=("$xwayland")
  display=$(tr '\0' '\n' <"/proc/$xwayland/cmdline" | grep -m1 '^:')
  read -r screen_x screen_y < <(xwininfo -root -tree | awk '/"mutter"/ { split($NF, at, "+"); print at[2], at[3]; exit }')
  export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=keyseq-wayland XDG_SESSION_TYPE=wayland
  export DISPLAY=$display XAUTHORITY
  XAUTHORITY=$(ls "$runtime"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
  if ! wait_for 60 window_manager_running; then
    echo "mutter's XWayland $DISPLAY has no window manager:" >&2
    cat "$folder/mutter_wayland.log" >&2
    return 1
  fi
}

# The size of the output of a compositor nested by start_nested_kwin.
readonly nested_width=800 nested_height=600

# kwin_wayland as KDE Plasma's Wayland compositor, nested in a window on
# Xvfb, with its own runtime folder; exports what a Plasma Wayland session
# sets, but no DISPLAY, which the screenshots' tools find in
# screen_display. It runs from a copy: the installed binary carries a file
# capability that makes exec fail for root in a container, and a copy has
# none (its name must stay kwin_wayland, by which it loads its own Qt
# platform).
start_nested_kwin() {
  local folder=$1 runtime="$1/wayland-runtime"
  mkdir -m 700 "$runtime" "$folder/kwin"
  cp "$(command -v kwin_wayland)" "$folder/kwin/kwin_wayland"
  XDG_RUNTIME_DIR=$runtime "$folder/kwin/kwin_wayland" --x11-display "$DISPLAY" \
    --socket keyseq-wayland --width "$nested_width" --height "$nested_height" \
    >"$folder/kwin_wayland.log" 2>&1 &
  x_session_pids+=($!)
  if ! wait_for 60 test -S "$runtime/keyseq-wayland" ||
    ! wait_for 60 bash -c 'xwininfo -root -tree | grep -q "KDE Wayland Compositor"'; then
    echo "kwin_wayland did not start nested on $DISPLAY:" >&2
    cat "$folder/kwin_wayland.log" >&2
    return 1
  fi
  read -r screen_x screen_y < <(xwininfo -root -tree |
    awk '/"KDE Wayland Compositor/ { split($NF, at, "+"); print at[2], at[3]; exit }')
  export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=keyseq-wayland XDG_SESSION_TYPE=wayland
  export XDG_CURRENT_DESKTOP=KDE
  unset DISPLAY
}

# "left top width height" of the word START on the output of the compositor
# that start_nested_kwin nested, in the output's pixels: a Wayland window,
# which X's tools cannot name, found on a screenshot by OCR (scaled by two).
# `folder` receives the pictures. Fails where OCR reads no START.
nested_start_box() {
  local folder=$1
  DISPLAY=$screen_display import -window root \
    -crop "${nested_width}x${nested_height}+$screen_x+$screen_y" +repage "$folder/output.png" || return 1
  convert "$folder/output.png" -colorspace Gray -resize 200% "$folder/output-ocr.png"
  tesseract "$folder/output-ocr.png" - --psm 11 tsv 2>/dev/null |
    awk -F '\t' '$12 == "START" { print int($7 / 2), int($8 / 2), int($9 / 2), int($10 / 2); found = 1; exit }
                 END { exit !found }'
}

# The top of window `id` as boxes "WxH+X+Y": `top`, the frame's title bar
# and the strip along the top of its client area (y 0 to 15, from x 16),
# where keyseq draws its title, on screen_display's screen; and `bar` and
# `strip` within `top`. The frame is the one the window manager reports
# (_NET_FRAME_EXTENTS), else the window it put the window in (i3's); the
# bar is empty ("Wx0+0+0") where there is neither.
window_top_boxes() {
  local id=$1 info x y w l=0 r=0 t=0 b=0 extents parent
  info=$(xwininfo -id "$id") || return 1
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS)
  if [[ $extents == *=* ]]; then
    IFS=', ' read -r l r t b <<<"${extents#*= }"
  else
    parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ { print $4; exit }')
    if [[ -n $parent ]] && ! xwininfo -tree -id "$id" | grep -q 'Parent window id:.*(the root window)'; then
      info=$(xwininfo -id "$parent") || return 1
      l=$((x - $(awk '/Absolute upper-left X/ {print $4}' <<<"$info")))
      t=$((y - $(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")))
      r=$(($(awk '/^ *Width:/ {print $2}' <<<"$info") - w - l))
      ((r >= 0)) || r=0
    fi
  fi
  echo "$((w + l + r))x$((t + 16))+$((screen_x + x - l))+$((screen_y + y - t))" \
    "$((w + l + r))x${t}+0+0" "$((w - 16))x16+$((l + 16))+${t}"
}

# Takes one screenshot of box `top` of screen_display's screen into
# `folder`/top.png, and prints the words OCR reads in its boxes `bar` and
# `strip` (see window_top_boxes), on two lines: the title bar and the strip
# as a person sees them at one moment.
top_words() {
  local top=$1 bar=$2 strip=$3 folder=$4
  DISPLAY=$screen_display import -window root -crop "$top" +repage "$folder/top.png" \
    2>/dev/null || return 1
  if [[ $bar == 0x* || $bar == *x0+* ]]; then echo; else image_words "$folder/top.png" "$bar" "$folder"; fi
  image_words "$folder/top.png" "$strip" "$folder"
}

# The words OCR reads in box `crop` ("WxH+X+Y") of picture `image`: scaled
# by four, in grey, dark text on light (a dark region is inverted) and
# thresholded, read as one line, printed on one line. `folder` receives the
# pictures.
image_words() {
  local image=$1 crop=$2 folder=$3 mean invert=()
  convert "$image" -crop "$crop" +repage -colorspace Gray -resize 400% "$folder/words-grey.png"
  mean=$(convert "$folder/words-grey.png" -format '%[fx:mean]' info:)
  [[ $(awk -v m="$mean" 'BEGIN { print (m < 0.5) }') == 1 ]] && invert=(-negate)
  convert "$folder/words-grey.png" "${invert[@]}" -threshold 60% "$folder/words-ocr.png"
  tesseract "$folder/words-ocr.png" - --psm 7 2>/dev/null | tr -d '\f' | tr '\n' ' '
  echo
}
