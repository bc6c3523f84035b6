#!/bin/bash
# Soak of keyseq, with figures (not a CI test):
#  1. ten keyseq-cli runs under valgrind's memcheck, one after another in one
#     folder: each exits 0, writes output byte-identical to the first run's,
#     and leaves no leak and no memcheck error;
#  2. ten full runs in one session of the window (offscreen), START pressed
#     again as each ends (tests/robustness/window_soak): output identical to
#     the first run's and to keyseq-cli's, resident set growing by less than
#     1 MiB from the end of the first run to the end of the tenth.
#
#   scripts/soak.sh [BUILD_DIR]     (default build-robust)
#   SOAK_RUNS=N changes the number of runs of each part.
# Exits non-zero when any figure is out of bounds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-robust}
runs=${SOAK_RUNS:-10}

cmake -S "$root" -B "$build" -DKEYSEQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target keyseq-cli -j "$(nproc)" >/dev/null
window=$build/tests/robustness/window_soak
if grep -q '^KEYSEQ_BUILD_UI:BOOL=ON' "$build/CMakeCache.txt" && [ -f "$root/ui/CMakeLists.txt" ]; then
  cmake --build "$build" --target window_soak -j "$(nproc)" >/dev/null
else
  window=
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT

# A key table of every sign and length: entry i is i * 2654435761 taken as a
# signed 32-bit integer.
key_text() {
  local i v
  for ((i = 0; i < 256; i++)); do
    v=$(( (i * 2654435761) & 0xFFFFFFFF ))
    (( v >= 2147483648 )) && v=$(( v - 4294967296 ))
    printf '%d\r\n' "$v"
  done
}

# Digest of the 32768 sequence files in a folder (names and contents, in
# order); "incomplete" when one is missing.
digest() {
  (cd "$1" && sha256sum $(seq -f '%g.TXT' 0 32767) 2>/dev/null | sha256sum | cut -c1-16) ||
    echo incomplete
}

failed=0

echo "== keyseq-cli under valgrind memcheck, $runs runs"
mkdir "$work/cli"
key_text >"$work/cli/KEY.TXT"
cli_first=
for ((run = 1; run <= runs; run++)); do
  rm -f "$work"/cli/[0-9]*.TXT
  log=$work/memcheck-$run.log
  status=0
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --error-exitcode=99 --log-file="$log" \
    "$build/cli/keyseq-cli" -C "$work/cli" || status=$?
  d=$(digest "$work/cli")
  [ -z "$cli_first" ] && cli_first=$d
  in_use=$(sed -n 's/.*in use at exit: \(.*\)$/\1/p' "$log")
  heap=$(sed -n 's/.*total heap usage: \(.*\)$/\1/p' "$log")
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log")
  same=same; [ "$d" = "$cli_first" ] && [ "$d" != incomplete ] || same=DIFFERS
  printf 'run %2d: exit %d, output %s (%s), in use at exit %s, heap %s, errors %s\n' \
    "$run" "$status" "$d" "$same" "$in_use" "$heap" "$errors"
  if [ "$status" -ne 0 ] || [ "$same" != same ] || [ "$errors" != 0 ] ||
     [ "$in_use" != "0 bytes in 0 blocks" ]; then
    failed=1
    cat "$log"
  fi
done

if [ -n "$window" ]; then
  echo "== the window, offscreen, $runs full runs in one session"
  mkdir "$work/window"
  key_text >"$work/window/KEY.TXT"
  QT_QPA_PLATFORM=offscreen "$window" "$work/window" "$runs" || failed=1
  d=$(digest "$work/window")
  if [ "$d" = "$cli_first" ]; then
    echo "window output $d: the same as keyseq-cli's"
  else
    echo "window output $d differs from keyseq-cli's $cli_first"
    failed=1
  fi
else
  echo "== the window: not built (KEYSEQ_BUILD_UI=OFF or no ui/), skipped"
fi

[ "$failed" -eq 0 ] && echo "soak: all figures within bounds"
exit "$failed"
