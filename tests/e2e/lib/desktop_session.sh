# Desktops for the title bar's end-to-end test: a window manager of a
# desktop on a private X server (Xvfb), and the title bar of a window read
# from a screenshot by OCR (tesseract). Source it after x_session.sh.

# Starts Xvfb, then window manager `desktop` on it: xfwm4 (Xfce), kwin_x11
# (KDE Plasma, Breeze), mutter (GNOME on X11) or openbox. Their compositing
# stays off, so that a screenshot of the root window shows what is drawn.
# Returns 1 when either does not start; `folder` receives the logs.
start_desktop() {
  local folder=$1 desktop=$2
  start_x_session "$folder" || return 1
  # start_x_session's openbox gives way to the desktop's window manager.
  kill "${x_session_pids[-1]}" 2>/dev/null
  wait "${x_session_pids[-1]}" 2>/dev/null
  unset 'x_session_pids[-1]'
  wait_for 30 bash -c '! xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    xprop -root -remove _NET_SUPPORTING_WM_CHECK
  local command
  case $desktop in
    xfwm4) command=(xfwm4 --compositor=off --sm-client-disable) ;;
    kwin_x11) command=(env KWIN_COMPOSE=N kwin_x11 --replace) ;;
    mutter) command=(mutter --x11 --replace --sm-disable) ;;
    openbox) command=(openbox --sm-disable) ;;
    *) echo "no such desktop: $desktop" >&2; return 1 ;;
  esac
  "${command[@]}" >"$folder/$desktop.log" 2>&1 &
  x_session_pids+=($!)
  if ! wait_for 60 window_manager_running; then
    echo "$desktop did not start on $DISPLAY:" >&2
    cat "$folder/$desktop.log" >&2
    return 1
  fi
}

# The words OCR reads in the title bar of window `id`: the frame's top
# edge, as wide as the window with its frame, from a screenshot, scaled by
# four, in grey, dark text on light (a dark bar is inverted) and
# thresholded, read as one line.
title_bar_words() {
  local id=$1 folder=$2 x y w h extents l=0 r=0 t=0 b=0 mean
  read -r x y w h <<<"$(outer_geometry "$id")" || return 1
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS)
  [[ $extents == *=* ]] && IFS=', ' read -r l r t b <<<"${extents#*= }"
  ((t > 0)) || return 0
  import -window root -crop "${w}x${t}+${x}+${y}" +repage "$folder/bar.png" 2>/dev/null || return 1
  convert "$folder/bar.png" -colorspace Gray -resize 400% "$folder/bar-grey.png"
  mean=$(convert "$folder/bar-grey.png" -format '%[fx:mean]' info:)
  local invert=()
  [[ $(awk -v m="$mean" 'BEGIN { print (m < 0.5) }') == 1 ]] && invert=(-negate)
  convert "$folder/bar-grey.png" "${invert[@]}" -threshold 60% "$folder/bar-ocr.png"
  tesseract "$folder/bar-ocr.png" - --psm 7 2>/dev/null | tr -d '\f' | tr '\n' ' '
}
