#!/usr/bin/env bash
# resources_check.sh VERSION KEYSEQ_EXE KEYSEQ_CLI_EXE
#
# The resources of both programs, read back from the .exe files by
# wrestool and icotool (icoutils) and the manifest by xmllint: keyseq.exe's
# MAINICON at 16, 32, 48, 64, 128 and 256 pixels; in both, the version
# information (product, the build's version, file name, description,
# copyright, licence) and a manifest asking for common controls 6,
# PerMonitorV2, long paths and Windows 8 to 11.
set -euo pipefail
version=$1 window=$2 cli=$3
# shellcheck source=../e2e/lib/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/scratch.sh"
make_scratch scratch resources
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# The value of `key` in the version information of `program`: the string
# after the key's own in its UTF-16 text.
version_value() {
  wrestool -x -R --type=16 "$1" | iconv -f UTF-16LE -t UTF-8 | tr '\0' '\n' |
    grep -a . | awk -v key="$2" 'found == 1 { print; found = 2 } !found && $0 ~ key "$" { found = 1 }'
}

# What XPath `expression` (namespaces ignored) gives in the manifest of
# `program`.
manifest_value() {
  xmllint --xpath "$2" "$scratch/$(basename "$1").manifest" 2>/dev/null || true
}

wrestool -x --type=14 --name=MAINICON "$window" -o "$scratch/keyseq.ico"
sizes=$(icotool -l "$scratch/keyseq.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\1 .*/\1/p' | tr '\n' ' ')
[ "$sizes" = "16 32 48 64 128 256 " ] || fail "keyseq.exe's MAINICON has the sizes '$sizes'"
for size in 16 32 48 64 128 256; do
  icotool -x -w "$size" -o "$scratch/$size.png" "$scratch/keyseq.ico"
done
[ -z "$(wrestool -l --type=14 "$cli")" ] || fail "keyseq-cli.exe has an icon"

for program in "$window" "$cli"; do
  name=$(basename "$program")
  expected=(ProductName keyseq ProductVersion "$version" FileVersion "$version"
            OriginalFilename "$name" FileDescription "${name%.exe}"
            LegalCopyright "Copyright (c) 2026 the keyseq authors"
            Comments "MIT License; see LICENSE.txt")
  for ((i = 0; i < ${#expected[@]}; i += 2)); do
    value=$(version_value "$program" "${expected[i]}")
    [ "$value" = "${expected[i + 1]}" ] ||
      fail "$name: ${expected[i]} is '$value', not '${expected[i + 1]}'"
  done

  wrestool -x -R --type=24 --name=1 "$program" >"$scratch/$name.manifest"
  xmllint --noout "$scratch/$name.manifest" || fail "$name: the manifest is not XML"
  l=local-name
  checks=(
    "string(//*[$l()='dpiAwareness'])" PerMonitorV2
    "string(//*[$l()='dpiAware'])" true/pm
    "string(//*[$l()='longPathAware'])" true
    "string(//*[$l()='dependentAssembly']/*[$l()='assemblyIdentity']/@name)" Microsoft.Windows.Common-Controls
    "string(//*[$l()='dependentAssembly']/*[$l()='assemblyIdentity']/@version)" 6.0.0.0
    "string(//*[$l()='requestedExecutionLevel']/@level)" asInvoker
    "count(//*[$l()='supportedOS'][@Id='{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' or @Id='{1f676c76-80e1-4239-95bb-83d0f6d0da78}' or @Id='{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'])" 3
    "string(/*[$l()='assembly']/*[$l()='assemblyIdentity']/@version)" "$version.0"
  )
  for ((i = 0; i < ${#checks[@]}; i += 2)); do
    value=$(manifest_value "$program" "${checks[i]}")
    [ "$value" = "${checks[i + 1]}" ] ||
      fail "$name: manifest ${checks[i]} is '$value', not '${checks[i + 1]}'"
  done
done
[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
