#!/usr/bin/env bash
# The window program through AT-SPI alone, as a screen reader user meets
# it, in a real X server with a window manager: the window a frame named
# by its title, START and STOP push buttons with a press action, a full run
# started by START's action with the frame's name announced as it counts
# and exact at the end, and the error box an alert with the message, closed
# by its OK's action. The cases are in atspi_cases.py.
#
# Usage: atspi_e2e.sh KEYSEQ KEY_FILE
# Exits 0 on success, 1 on failure, 77 (skipped) when Xvfb or AT-SPI is
# missing.

set -u
keyseq=$(realpath "$1")
key_file=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/x_session.sh
source "$here/lib/x_session.sh"
skip_without Xvfb
# shellcheck source=lib/atspi_session.sh
source "$here/lib/atspi_session.sh"
skip_without_atspi

make_scratch work atspi own-runtime

start_x_session "$work" || { echo "FAIL: no X session" >&2; exit 1; }
start_atspi_session "$work" || { echo "FAIL: no AT-SPI session" >&2; exit 1; }
PYTHONPATH="$here/lib" /usr/bin/python3 "$here/atspi_cases.py" "$keyseq" "$key_file" "$work"
