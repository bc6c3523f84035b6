#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator of the Windows build, so
# ctest, gtest_discover_tests and the tests' own scripts all start their
# programs the same way.
#
# Every Wine process of a test run shares the one prefix named by
# KEYSEQ_WINEPREFIX (scripts/dev.sh makes it outside the source tree and
# removes it afterwards; by hand it defaults to one under TMPDIR). Run as
# root, the program runs as the ordinary user KEYSEQ_WINE_USER (nobody by
# default), whose read-only files Wine then really refuses; the prefix is
# made once, on first use, under a lock.
set -euo pipefail

prefix=${KEYSEQ_WINEPREFIX:-${TMPDIR:-/tmp}/keyseq-wine-$(id -u)}
user=${KEYSEQ_WINE_USER:-nobody}
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(runuser -u "$user" --)
fi

# Wine, run as that user, would say only "failed to open" with a status
# code: a build folder the user cannot reach (a clone in a folder of mode
# 700) is named here instead.
if [ ${#as_user[@]} -gt 0 ] && [ -e "$1" ] && ! "${as_user[@]}" test -r "$1"; then
  echo "wine_run.sh: $user cannot read $1: the Windows programs run as $user" \
    "under Wine, so build them where $user can read them" >&2
  exit 1
fi

if [ ! -e "$prefix/.keyseq-ready" ]; then
  mkdir -p "$prefix"
  [ ${#as_user[@]} -eq 0 ] || chown "$user" "$prefix"
  (
    flock 9
    if [ ! -e "$prefix/.keyseq-ready" ]; then
      # wineboot's notes on stderr belong to the set-up, not to the test.
      "${as_user[@]}" env HOME="$prefix" WINEPREFIX="$prefix" WINEDEBUG=-all \
        DISPLAY= wineboot --init >"$prefix.log" 2>&1 ||
        { cat "$prefix.log" >&2; exit 1; }
      "${as_user[@]}" env HOME="$prefix" WINEPREFIX="$prefix" wineserver -w
      touch "$prefix/.keyseq-ready"
    fi
  ) 9>"$prefix.lock"
fi

exec "${as_user[@]}" env HOME="$prefix" WINEPREFIX="$prefix" \
  WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}" \
  wine "$@"
