#!/bin/bash
# Runs the bash completions in DIR as bash-completion does, on a command
# line typed in a folder of folders and files, and compares what each
# offers (COMPREPLY) with what it must offer.
#
#   completion/completion_test.sh DIR PROGRAM...
#
# Exits 77 (skipped) where bash-completion is not installed.
set -uo pipefail

dir=$(realpath "$1")
shift
framework=/usr/share/bash-completion/bash_completion
if [[ ! -r $framework ]]; then
  echo "SKIP: bash-completion is not installed ($framework)"
  exit 77
fi
# shellcheck source=/dev/null
source "$framework"
# compopt works only inside a completion that bash itself runs.
compopt() { :; }
work=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-completion-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/alpha" "$work/alps dir" "$work/beta"
touch "$work/alfa.txt" "$work/KEY.TXT"
cd "$work" || exit 1

# What completing `line` offers, each offer on a line, sorted; the word
# completed is the line's last (empty after a trailing space).
offers() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  [[ -n $function ]] || { echo "(no completion)"; return; }
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|'
}

status=0
# Each case: the program, the line typed, what it must offer ('|' between
# offers, empty for none).
check() {
  local program=$1 line=$2 expected=$3 got
  got=$(offers "$line")
  if [[ $got == "$expected" ]]; then
    echo "ok: '$line' offers '$got'"
  else
    echo "FAIL: '$line' offers '$got', not '$expected'" >&2
    status=1
  fi
}

for program in "$@"; do
  # shellcheck source=/dev/null
  source "$dir/$program"
  case $program in
    keyseq-cli)
      check "$program" 'keyseq-cli --' '--directory=|--help|--quiet|--version'
      check "$program" 'keyseq-cli --q' '--quiet'
      check "$program" 'keyseq-cli -' '--directory=|--help|--quiet|--version|-C|-h|-q'
      check "$program" 'keyseq-cli -C al' 'alpha|alps dir'
      check "$program" 'keyseq-cli -q --directory ' 'alpha|alps dir|beta'
      check "$program" 'keyseq-cli --directory=al' 'alpha|alps dir'
      check "$program" 'keyseq-cli -Cal' '-Calpha|-Calps dir'
      check "$program" 'keyseq-cli -q ' ''
      check "$program" 'keyseq-cli --version ' ''
      ;;
    keyseq)
      check "$program" 'keyseq --' '--|--help|--version'
      check "$program" 'keyseq al' 'alpha|alps dir'
      check "$program" 'keyseq ' 'alpha|alps dir|beta'
      check "$program" 'keyseq -- -' ''
      check "$program" 'keyseq alpha ' ''
      check "$program" 'keyseq --help ' ''
      ;;
    *)
      echo "FAIL: no cases for $program" >&2
      status=1
      ;;
  esac
done
exit "$status"
