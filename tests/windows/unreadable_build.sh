#!/usr/bin/env bash
# unreadable_build.sh SOURCE_DIR
#
# `scripts/dev.sh windows` fails when the Windows test programs cannot be
# built: in a copy of the tracked files of SOURCE_DIR in a folder of mode
# 700, which the ordinary user that runs them under Wine (nobody, as root)
# cannot read, listing their tests fails, and the command must exit with a
# failure, name the program that user cannot read, and write no zip.
set -euo pipefail
source_dir=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the programs run as another user only when run as root" >&2
  exit 77
fi
if ! git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIP: $source_dir is not a git checkout, whose tracked files are copied" >&2
  exit 77
fi
# shellcheck source=../e2e/lib/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/scratch.sh"
make_scratch scratch unreadable
chmod 700 "$scratch"
copy=$scratch/keyseq
mkdir "$copy"
git -C "$source_dir" ls-files -z | tar -C "$source_dir" --null -T - -cf - | tar -C "$copy" -xf -

# The copy has no commit to date the zip by: a date is given, so that only
# the programs' failure can stop the zip.
status=0
SOURCE_DATE_EPOCH=0 KEYSEQ_JOBS=${KEYSEQ_JOBS:-2} "$copy/scripts/dev.sh" windows \
  >"$scratch/output" 2>&1 </dev/null || status=$?
fail() {
  echo "FAIL: $*" >&2
  tail -n 30 "$scratch/output" >&2
  exit 1
}
[ "$status" -ne 0 ] || fail "scripts/dev.sh windows exited 0"
grep -q "nobody cannot read .*_tests\.exe" "$scratch/output" ||
  fail "the output does not name the test program nobody cannot read"
if compgen -G "$copy/dist/*.zip" >/dev/null; then
  fail "the zip was written: $(ls "$copy"/dist/*.zip)"
fi
echo "PASS: scripts/dev.sh windows exited $status and wrote no zip"
