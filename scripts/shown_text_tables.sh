#!/usr/bin/env bash
# Writes platform/shown_text_tables.inc, the character tables of
# platform/shown_text.cpp, from Unicode's own files in platform/unicode/:
#  - kConcealing: every code point of general category Cf
#    (extracted/DerivedGeneralCategory.txt) or with the property
#    Default_Ignorable_Code_Point (DerivedCoreProperties.txt);
#  - kCombiningMarks: every code point of general category M (Mn, Mc, Me).
# Each table is a sorted list of ranges, neighbouring ranges joined. The
# test ShownTextTablesTest.TheTablesAreUnicodesOwn reads the same files and fails
# when the tables differ from them, so run this after a new version of the
# files is put in.
#
#   scripts/shown_text_tables.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=$root/platform/unicode
out=$root/platform/shown_text_tables.inc

version=$(sed -n '1s/^# DerivedGeneralCategory-\(.*\)\.txt$/\1/p' \
  "$data/extracted/DerivedGeneralCategory.txt")
core_version=$(sed -n '1s/^# DerivedCoreProperties-\(.*\)\.txt$/\1/p' \
  "$data/DerivedCoreProperties.txt")
if [ -z "$version" ] || [ "$version" != "$core_version" ]; then
  echo "shown_text_tables.sh: the files in $data are not of one version" >&2
  exit 1
fi

awk -v version="$version" '
function hex(text,   i, value) {
  value = 0
  for (i = 1; i <= length(text); i++) {
    value = value * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
  }
  return value
}
# Marks the code points of a data line ("XXXX" or "XXXX..YYYY") in `set`.
function mark(set,   range, bounds, first, last, c) {
  range = $1
  gsub(/ /, "", range)
  if (split(range, bounds, /\.\./) == 2) {
    first = hex(bounds[1]); last = hex(bounds[2])
  } else {
    first = last = hex(bounds[1])
  }
  for (c = first; c <= last; c++) set[c] = 1
}
function table(name, set,   c, first) {
  printf "constexpr Range %s[] = {\n", name
  for (c = 0; c <= 1114111; c++) {
    if (!(c in set)) continue
    first = c
    while ((c + 1) in set) c++
    printf "    {0x%04X, 0x%04X},\n", first, c
  }
  printf "};\n"
}
BEGIN { FS = ";" }
/^#/ || NF < 2 { next }
{
  property = $2
  sub(/#.*/, "", property)
  gsub(/ /, "", property)
}
FILENAME ~ /DerivedCoreProperties/ && property == "Default_Ignorable_Code_Point" {
  mark(concealing)
}
FILENAME ~ /DerivedGeneralCategory/ && property == "Cf" { mark(concealing) }
FILENAME ~ /DerivedGeneralCategory/ && property ~ /^M[nce]$/ { mark(marks) }
END {
  print "// Written by scripts/shown_text_tables.sh from the files of Unicode"
  print "// " version ", DerivedCoreProperties.txt and"
  print "// extracted/DerivedGeneralCategory.txt (platform/unicode/). Do not"
  print "// edit: run the script."
  print "// clang-format off"
  print ""
  print "// Format characters (Cf) and default-ignorable code points."
  table("kConcealing", concealing)
  print ""
  print "// Combining marks (Mn, Mc, Me)."
  table("kCombiningMarks", marks)
  print ""
  print "// clang-format on"
}
' "$data/DerivedCoreProperties.txt" "$data/extracted/DerivedGeneralCategory.txt" >"$out.new"
mv "$out.new" "$out"
