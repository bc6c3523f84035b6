#!/bin/bash
# Checks a manual page against its program: it renders without a warning,
# every option the program's --help lists is in the page, and every option
# the page's OPTIONS section gives is in --help.
#
#   man/check_manual_page.sh PROGRAM PAGE
set -euo pipefail

program=$1
page=$2
fail() { echo "$page: $*" >&2; exit 1; }

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
  fail "man -l failed: $warnings"
[ -z "$warnings" ] || fail "warnings: $warnings"

rendered=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help)

# Options as they stand in text: -q, --quiet, --directory (without =DIR).
options_in() { grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | grep -oE -- '--?[[:alpha:]][[:alnum:]-]*' | sort -u; }

status=0
for option in $(options_in <<<"$help"); do
  grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|$)" <<<"$rendered" || {
    echo "$page: $option is in '$program --help' but not in the page" >&2
    status=1
  }
done
# The tags of the OPTIONS section: its lines indented by 7 that start with -.
tags=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$rendered" | grep -E '^ {7}-' || true)
[ -n "$tags" ] || fail "no options in its OPTIONS section"
for option in $(options_in <<<"$tags"); do
  grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|$)" <<<"$help" || {
    echo "$page: $option is in the page's OPTIONS but not in '$program --help'" >&2
    status=1
  }
done
exit "$status"
