#!/usr/bin/env bash
# Runs a Windows program that makes windows as wine_run.sh does, on a
# private X server (Xvfb with openbox) of its own: the first such program
# of a run starts the Wine prefix's desktop, which then draws on the
# display that program had, so none may start it without one. Listing a
# test program's tests (--gtest_list_tests), which makes no window, or a
# machine without Xvfb, runs it without.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ " $* " == *" --gtest_list_tests "* ]] || ! command -v Xvfb >/dev/null ||
   ! command -v openbox >/dev/null; then
  exec "$here/wine_run.sh" "$@"
fi
# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
# shellcheck source=../e2e/lib/x_session.sh
source "$here/../e2e/lib/x_session.sh"
make_scratch logs wine-x
start_x_session "$logs"
"$here/wine_run.sh" "$@"
