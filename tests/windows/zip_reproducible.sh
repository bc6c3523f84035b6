#!/usr/bin/env bash
# zip_reproducible.sh SOURCE_DIR BUILD_DIR VERSION
#
# Two builds of one commit give the same zip: the programs of BUILD_DIR and
# those of a second build of SOURCE_DIR, in another folder and with
# another umask, are zipped and compared byte for byte; every entry of the
# zip is dated the commit's time (SOURCE_DATE_EPOCH where it is set).
set -euo pipefail
source_dir=$1 build_dir=$2 version=$3
# shellcheck source=../e2e/lib/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/scratch.sh"
make_scratch scratch zip
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
zip_name=keyseq-$version-win64.zip

"$source_dir/packaging/windows/make_zip.sh" "$scratch/first/$zip_name" \
  "$build_dir/win/keyseq.exe" "$build_dir/cli/keyseq-cli.exe" \
  "$source_dir/LICENSE" "$source_dir/packaging/windows/README.txt" "$source_dir" >/dev/null

(
  umask 077
  cmake -S "$source_dir" -B "$scratch/second-build" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")" \
    -DBUILD_TESTING=OFF -DKEYSEQ_ZIP_DIR="$scratch/second" >/dev/null
  cmake --build "$scratch/second-build" -j "${KEYSEQ_JOBS:-2}" --target windows_zip >/dev/null
)
cmp "$scratch/first/$zip_name" "$scratch/second/$zip_name" ||
  fail "two builds of one commit made different zips"

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}
# A zip keeps times to two seconds, rounded down.
expected=$(TZ=UTC date -d "@$((epoch - epoch % 2))" +%Y%m%d.%H%M%S)
dates=$(zipinfo -T "$scratch/first/$zip_name" | awk 'NF == 8 && $1 ~ /^[d-]/ {print $7}' | sort -u)
[ "$dates" = "$expected" ] || fail "the entries are dated '$dates', not $expected (the commit's)"
[ "$(zipinfo -1 "$scratch/first/$zip_name" | wc -l)" -eq 5 ] || fail "the zip does not hold 5 entries"
echo PASS
