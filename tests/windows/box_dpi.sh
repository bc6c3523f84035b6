#!/usr/bin/env bash
# box_dpi.sh WINE_RUN BOX_LAYOUT_EXE
#
# keyseq.exe's message boxes at 96, 144 and 192 dpi (Wine's LogPixels), as
# keyseq_box_layout shows and reads them: the error box of a key line of
# 300 characters, one word and words between blanks, and the box of
# --help each lie within the work area and within half its width, and the
# system breaks none of their lines again (a line broken once more leaves
# an orphan of a word or two). The scale is the whole prefix's, so the
# test makes a Wine prefix of its own.
set -euo pipefail
wine_run=$1 box_layout=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
user=${KEYSEQ_WINE_USER:-nobody}
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(runuser -u "$user" --)
make_scratch scratch box
# The Wine prefix of its own lives in the scratch folder and goes with it;
# the user Wine runs as must reach it.
chmod 755 "$scratch"
export KEYSEQ_WINEPREFIX=$scratch/wine
stop_wine() {
  [ -e "$KEYSEQ_WINEPREFIX/.keyseq-ready" ] || return 0
  "${as_user[@]}" env WINEPREFIX="$KEYSEQ_WINEPREFIX" wineserver "$@" 2>/dev/null || true
}
on_teardown stop_wine -k
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

for dpi in 96 144 192; do
  # Read when Wine starts: every Wine process of the prefix ends first.
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$dpi" /f >/dev/null 2>&1
  stop_wine -w
  for case in word words --help; do
    "$here/wine_run_x.sh" "$box_layout" "$case" >"$scratch/layout" 2>"$scratch/log" || true
    read -r _ shown_dpi _ work_width work_height _ left top width height _ lines _ laid_out _ \
      text_width <"$scratch/layout" || { fail "$dpi dpi, $case: no box"; cat "$scratch/log" >&2; continue; }
    echo "$dpi dpi, $case: the box ${width}x$height at $left,$top, its text $text_width wide" \
      "in $lines lines, of the ${work_width}x$work_height work area"
    [ "$shown_dpi" = "$dpi" ] || fail "$dpi dpi, $case: the box is at $shown_dpi dpi"
    ((2 * width <= work_width)) ||
      fail "$dpi dpi, $case: the box is $width wide, more than half of $work_width"
    ((left >= 0 && top >= 0 && left + width <= work_width && top + height <= work_height)) ||
      fail "$dpi dpi, $case: the box runs off the work area"
    ((laid_out == lines)) ||
      fail "$dpi dpi, $case: the box broke its $lines lines again into $laid_out:$(tr -d '\r' <"$scratch/layout" | sed -n 's/^| /\n  /p')"
  done
done

[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
