#!/usr/bin/env bash
# Checks that every C and C++ file git tracks is formatted as .clang-format
# says, by clang-format-14 (the version the tree was formatted with: others
# break some lines differently). Lists each file that differs, with the
# command that formats it, and exits 1; exits 0 when all agree.
#
#   scripts/check_format.sh [FILE...]   (default: every tracked .c, .cpp, .h)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null; then
  echo "check_format.sh: no $format (apt-get install clang-format-14)" >&2
  exit 1
fi
if (($# > 0)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
fi

status=0
for file in "${files[@]}"; do
  if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file   ($format -i $file)"
    status=1
  fi
done
exit "$status"
