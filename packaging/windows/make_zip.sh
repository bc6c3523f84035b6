#!/usr/bin/env bash
# make_zip.sh ZIP KEYSEQ_EXE KEYSEQ_CLI_EXE LICENSE README: writes ZIP with
# the two programs (stripped), LICENSE.txt and README.txt in a folder
# keyseq-VERSION, the text files with CR LF line ends. Fails when a
# program needs a DLL that is not part of Windows.
set -euo pipefail
zip=$(realpath -m "$1") window=$2 cli=$3 license=$4 readme=$5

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
x86_64-w64-mingw32-strip -o "$stage/$folder_name/keyseq.exe" "$window"
x86_64-w64-mingw32-strip -o "$stage/$folder_name/keyseq-cli.exe" "$cli"
sed 's/$/\r/' "$license" >"$stage/$folder_name/LICENSE.txt"
sed 's/$/\r/' "$readme" >"$stage/$folder_name/README.txt"
# One time for every entry, so the same programs give the same zip.
touch -d @0 "$stage/$folder_name" "$stage/$folder_name"/*
mkdir -p "$(dirname "$zip")"
rm -f "$zip"
(cd "$stage" && TZ=UTC zip -qrX "$zip.tmp" "$folder_name")
mv "$zip.tmp" "$zip"
echo "Wrote $zip"
