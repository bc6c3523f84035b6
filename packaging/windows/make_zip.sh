#!/usr/bin/env bash
# make_zip.sh ZIP KEYSEQ_EXE KEYSEQ_CLI_EXE LICENSE README SOURCE_DIR:
# writes ZIP with the two programs (stripped), LICENSE.txt and README.txt
# in a folder keyseq-VERSION, the text files with CR LF line ends. Fails
# when a program needs a DLL that is not part of Windows. Every entry is
# dated SOURCE_DATE_EPOCH, or where that is unset the time of the commit
# SOURCE_DIR is checked out at, and stored in a fixed order with fixed
# modes, so that two builds of one commit give the same bytes.
set -euo pipefail
zip=$(realpath -m "$1") window=$2 cli=$3 license=$4 readme=$5 source_dir=$6

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || true)}
if ! [[ $epoch =~ ^[0-9]+$ ]]; then
  echo "make_zip.sh: no SOURCE_DATE_EPOCH and no commit in $source_dir to date the zip by" >&2
  exit 1
fi

# The DLLs every Windows has; anything else would have to ship beside the
# programs.
windows_dlls='^(KERNEL32|USER32|GDI32|SHELL32|ole32|msvcrt|ADVAPI32|COMCTL32)\.dll$'
for program in "$window" "$cli"; do
  while read -r dll; do
    if ! [[ $dll =~ $windows_dlls ]]; then
      echo "$(basename "$program") needs $dll, which Windows does not have" >&2
      exit 1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ {print $3}')
done

folder_name=$(basename "$zip" -win64.zip)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$folder_name"
# strip writes the time into the programs' headers: the same date.
SOURCE_DATE_EPOCH=$epoch x86_64-w64-mingw32-strip -o "$stage/$folder_name/keyseq.exe" "$window"
SOURCE_DATE_EPOCH=$epoch x86_64-w64-mingw32-strip -o "$stage/$folder_name/keyseq-cli.exe" "$cli"
sed 's/$/\r/' "$license" >"$stage/$folder_name/LICENSE.txt"
sed 's/$/\r/' "$readme" >"$stage/$folder_name/README.txt"
chmod 755 "$stage/$folder_name" "$stage/$folder_name"/*.exe
chmod 644 "$stage/$folder_name"/*.txt
# A zip holds times in steps of two seconds, and zip rounds an odd second
# up: the even second at or before the commit's is the one it keeps.
touch -d "@$((epoch - epoch % 2))" "$stage/$folder_name" "$stage/$folder_name"/*
mkdir -p "$(dirname "$zip")"
rm -f "$zip" "$zip.tmp"
# The zip's times are local times: UTC, so the date is the commit's
# wherever it is built. -X: no extra fields (owners, further times).
entries=("$folder_name/")
for file in keyseq.exe keyseq-cli.exe LICENSE.txt README.txt; do
  entries+=("$folder_name/$file")
done
(cd "$stage" && TZ=UTC zip -qX "$zip.tmp" "${entries[@]}")
mv "$zip.tmp" "$zip"
echo "Wrote $zip"
