#!/bin/bash
# A desktop user starts keyseq in a folder of their choosing from a file
# manager, as installed: under Xvfb with openbox, FILE_MANAGER (dolphin,
# nemo or pcmanfm-qt) opens a context menu (the Menu key, as a right-click does) where
# PLACE says:
#  - selected: on the folder "Key folder ü", selected in the folder that
#    holds it;
#  - shown: on the empty space of that folder, shown itself.
# The menu must hold "Open keyseq Here", read by OCR from a screenshot of
# the menu; choosing it must start PREFIX/bin/keyseq with that folder as
# its working directory and show its window.
#
#   tests/e2e/folder_action_e2e.sh PREFIX FILE_MANAGER PLACE [SHOTS]
#
# PREFIX is an installed tree (bin/keyseq, share/kio/servicemenus/,
# share/nemo/actions/, share/file-manager/actions/), the unpacked package's usr/ for instance, or a
# build folder, which is then installed (`cmake --install`) into a scratch
# prefix first. The menu's words are printed; with SHOTS, the screenshot of
# the menu is kept there as FILE_MANAGER-PLACE.png. Exits 77 (skipped) where
# Xvfb or the file manager is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/x_session.sh
source "$here/lib/x_session.sh"

prefix=$(realpath "$1")
file_manager=$2
place=$3
shots=${4:-}

if [[ ! $file_manager =~ ^(dolphin|nemo|pcmanfm-qt)$ || ! $place =~ ^(selected|shown)$ ]]; then
  echo "usage: $0 PREFIX dolphin|nemo|pcmanfm-qt selected|shown [SHOTS]" >&2
  exit 2
fi
skip_without Xvfb "$file_manager"
fail_without openbox dbus-daemon xdotool xprop import convert tesseract

make_scratch work folder-action
keyseq_pid=""
stop_keyseq() { [[ -z $keyseq_pid ]] || kill "$keyseq_pid" 2>/dev/null || true; }
on_teardown stop_keyseq
fail() {
  echo "FAIL ($file_manager, $place): $*" >&2
  exit 1
}

if [[ -f $prefix/CMakeCache.txt ]]; then
  cmake --install "$prefix" --prefix "$work/prefix" --component program >/dev/null
  prefix=$work/prefix
fi
program=$(realpath "$prefix/bin/keyseq")

# A desktop session of its own: nothing of the caller's configuration, the
# installed tree before the system's data, keyseq found on PATH as a
# desktop finds it.
use_runtime_folder "$work"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_DIRS="$prefix/share:/usr/share" PATH="$prefix/bin:$PATH"
unset XDG_CURRENT_DESKTOP KDE_FULL_SESSION
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
start_session_bus "$work" || fail "no session bus"
start_x_session "$work" 1024x768 || fail "no X session"

# The only entry of the folder that holds it, so that typing its first
# letter selects it; empty itself, so that nothing is selected when it is
# shown; a space and a non-ASCII letter in its name, as users name folders.
mkdir -p "$work/files/Key folder ü"
chosen=$(realpath "$work/files/Key folder ü")

case $file_manager.$place in
  dolphin.selected) dolphin --new-window --select "$chosen" >"$work/dolphin.log" 2>&1 & ;;
  dolphin.shown) dolphin --new-window "$chosen" >"$work/dolphin.log" 2>&1 & ;;
  nemo.selected) nemo --no-desktop "$work/files" >"$work/nemo.log" 2>&1 & ;;
  nemo.shown) nemo --no-desktop "$chosen" >"$work/nemo.log" 2>&1 & ;;
  pcmanfm-qt.selected) pcmanfm-qt "$work/files" >"$work/pcmanfm-qt.log" 2>&1 & ;;
  pcmanfm-qt.shown) pcmanfm-qt "$chosen" >"$work/pcmanfm-qt.log" 2>&1 & ;;
esac
manager_pid=$!
x_session_pids+=("$manager_pid")
window=$(window_of "$manager_pid" 60)
[[ -n $window ]] || fail "no window of $file_manager appeared; its log: $(tail -n 5 "$work/$file_manager.log")"
sleep 2 # the view fills after the window maps
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" 10 10

# Selects the folder where the menu is to be the folder's own: Dolphin
# was started with it selected; elsewhere type-ahead selects it, and
# Escape closes the search box and keeps the selection.
select_folder() {
  [[ $place == selected && $file_manager != dolphin ]] || return 0
  xdotool type --delay 100 K
  sleep 1
  xdotool key Escape
  sleep 0.5
}

# The id and "x y width height" of the file manager's pop-up menu, once it
# is shown.
menu_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$manager_pid" 2>/dev/null); do
    if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU; then
      eval "$(xdotool getwindowgeometry --shell "$id")"
      # shellcheck disable=SC2153 # set by getwindowgeometry --shell
      echo "$id $X $Y $WIDTH $HEIGHT"
      return 0
    fi
  done
  return 1
}

# Opens the context menu with the Menu key; sets `menu` to what
# menu_window says, or leaves it empty.
open_menu() {
  menu=""
  local _
  for _ in 1 2 3; do
    xdotool key Menu
    for _ in $(seq 50); do
      menu=$(menu_window) && break
      sleep 0.1
    done
    [[ -n $menu ]] && break
  done
  [[ -n $menu ]] || return 1
  read -r _ mx my mw mh <<<"$menu"
  sleep 0.5 # the menu draws its items after it maps
}

# Reads the menu by OCR, three times enlarged: prints each item's words as
# a line "LEFT TOP WIDTH HEIGHT WORDS" in the menu's pixels. What holds
# no letter or digit (an icon, a separator, an arrow) is left out.
read_menu() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${mw}x$mh+$mx+$my" +repage -resize 300% \
    -colorspace Gray "$work/menu-ocr.png"
  tesseract "$work/menu-ocr.png" - --psm 6 tsv 2>/dev/null |
    awk -F '\t' 'NR > 1 && $12 ~ /[[:alnum:]]/ {
        key = $3 " " $4 " " $5
        if (!(key in words)) { order[++n] = key; left[key] = $7; top[key] = $8; right[key] = 0; bottom[key] = 0 }
        words[key] = words[key] (words[key] == "" ? "" : " ") $12
        if ($7 < left[key]) left[key] = $7
        if ($8 < top[key]) top[key] = $8
        if ($7 + $9 > right[key]) right[key] = $7 + $9
        if ($8 + $10 > bottom[key]) bottom[key] = $8 + $10
      }
      END { for (i = 1; i <= n; i++) { k = order[i]
        printf "%d %d %d %d %s\n", left[k] / 3, top[k] / 3, (right[k] - left[k]) / 3, (bottom[k] - top[k]) / 3, words[k] } }'
}

# A misread is read again from another shot of the same menu. A menu of
# the wrong place (the folder's own holds "Cut", the folder shown's does
# not), from a view that had not yet taken the selection or lost it, is
# closed and opened again.
entry=""
for _ in 1 2 3; do
  select_folder
  open_menu || fail "no context menu opened"
  for _ in 1 2 3; do
    read_menu >"$work/menu-words"
    entry=$(grep -E '^([0-9]+ ){4}(.* )?Open keyseq Here( |$)' "$work/menu-words" | head -n 1) && break
    sleep 0.5
  done
  own_menu=0 wanted=0
  grep -qE '^([0-9]+ ){4}Cut( |$)' "$work/menu-words" && own_menu=1
  [[ $place == selected ]] && wanted=1
  ((own_menu == wanted)) && break
  echo "the menu is not the $place folder's; opened again"
  xdotool key Escape
  sleep 1
done
echo "$file_manager's menu ($place folder), as read: $(cut -d ' ' -f 5- "$work/menu-words" | paste -sd '|' | sed 's/|/ | /g')"
[[ -z $shots ]] || cp "$work/screen.png" "$shots/$file_manager-$place.png"
[[ -n $entry ]] || fail "the menu has no \"Open keyseq Here\""

# Choosing the entry starts keyseq in the folder.
read -r ex ey ew eh _ <<<"$entry"
xdotool mousemove $((mx + ex + ew / 2)) $((my + ey + eh / 2))
sleep 0.3
xdotool click 1
# The keyseq of this tree, among any others on the machine.
started_keyseq() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [[ $(readlink "$exe" 2>/dev/null) == "$program" ]] || continue
    exe=${exe#/proc/}
    echo "${exe%/exe}"
    return 0
  done
  return 1
}
for _ in $(seq 300); do
  keyseq_pid=$(started_keyseq) && break
  sleep 0.1
done
[[ -n $keyseq_pid ]] || fail "choosing \"Open keyseq Here\" started no $program"
folder=$(readlink "/proc/$keyseq_pid/cwd")
[[ $folder == "$chosen" ]] || fail "keyseq started in '$folder', not in '$chosen'"
keyseq_window=$(window_of "$keyseq_pid" 60)
[[ -n $keyseq_window ]] || fail "keyseq started in the folder but showed no window"
echo "ok: $file_manager's \"Open keyseq Here\" ($place folder) started keyseq (pid $keyseq_pid) in '$folder', window $keyseq_window"
