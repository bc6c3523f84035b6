#!/usr/bin/env bash
# console_check.sh WINE_RUN KEYSEQ_CLI_EXE CONSOLE_MODE_EXE KEY_FILE
#
# keyseq-cli.exe in a console, as Wine gives one on a pseudo-terminal
# (script): the console's output mode is as it was found after every way
# out (an early error with and without -q, a missing folder, Ctrl+C during
# a run); a folder's name is shown whole and as Windows writes it (single
# backslashes, "Zürich 日本" whole) in the console and, redirected, in the
# console's code page (here UTF-8, as after chcp 65001). The progress line,
# read from the console's screen during and after a run that fails, is
# drawn and cleared without an escape sequence ever showing, each drawing
# over the last whole. And /? shows the help, whose words are Windows'.
set -euo pipefail
wine_run=$1 cli=$2 console_mode=$3 key_file=$4
user=${KEYSEQ_WINE_USER:-nobody}
# shellcheck source=../e2e/lib/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/scratch.sh"
make_scratch scratch console
chmod 755 "$scratch"
runner=""
stop_runner() { [ -z "$runner" ] || kill "$runner" 2>/dev/null || true; }
on_teardown stop_runner
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
# Wine's console speaks UTF-8 to the terminal.
export LANG=C.UTF-8

# Runs `command` in a console on a pseudo-terminal in folder `dir`; what
# the console shows goes to $scratch/shown.
in_console() {
  local dir=$1 command=$2
  (cd "$dir" && script -qfec "$command" /dev/null) >"$scratch/shown" 2>&1 </dev/null || true
}

# A fresh folder of the ordinary user, holding `key` (a KEY.TXT) or not.
new_folder() {
  local dir=$scratch/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  [ -z "${2:-}" ] || cp "$key_file" "$dir/KEY.TXT"
  [ "$(id -u)" -ne 0 ] || chown -R "$user" "$dir"
  echo "$dir"
}

# The console's mode after keyseq-cli.exe's exit is the mode before it.
expect_mode_kept() {
  local what=$1 report=$2 before after
  read -r _ before _ after _ <"$report" || { fail "$what: no report"; return; }
  [ "$before" = "$after" ] || fail "$what: console mode $before before, $after after"
}

echo "The console's mode after an early error, -q, a missing folder"
cases=("an early error|"
       "-q and an early error|-q"
       "a missing folder|-C nowhere")
for row in "${cases[@]}"; do
  what=${row%%|*} args=${row#*|}
  dir=$(new_folder mode)
  in_console "$dir" "'$wine_run' '$console_mode' report '$cli' $args"
  expect_mode_kept "$what" "$dir/report"
done

echo "The console's mode after Ctrl+C during a run"
# Ctrl+C as a user types it: ^C on the terminal, which the console turns
# into its Ctrl+C event.
dir=$(new_folder stop key)
mkfifo "$scratch/keys"
(cd "$dir" && exec script -qfec "'$wine_run' '$console_mode' report '$cli'" /dev/null) \
  >/dev/null 2>&1 <"$scratch/keys" &
runner=$!
exec 7>"$scratch/keys"
for _ in $(seq 1200); do
  [ -e "$dir/300.TXT" ] && break
  sleep 0.1
done
if [ ! -e "$dir/300.TXT" ]; then
  fail "keyseq-cli.exe did not start its run"
else
  printf '\003' >&7
  wait "$runner" || true
  runner=""
  expect_mode_kept "Ctrl+C" "$dir/report"
  # Wine passes on the low byte of 0xC000013A.
  status=$(tr -d '\r' <"$dir/report" | awk '{print $6}')
  [ "$status" = 3221225786 ] || [ "$status" = 58 ] || fail "Ctrl+C: $(cat "$dir/report")"
fi
exec 7>&-

echo "The progress line on a console without virtual terminal sequences"
# Wine's console keeps the mode's flag and shows every escape as it is.
# The run fails at 5000.TXT, a folder, after some 20 drawings.
dir=$(new_folder progress key)
mkdir "$dir/5000.TXT"
in_console "$dir" "'$wine_run' '$console_mode' report --screen screen.txt '$cli'"
expect_mode_kept "a progress line" "$dir/report"
progress='^seen ([0-9]+ of 32768 files(, [0-9]+ files/s, [0-9]+:[0-9]{2} left)?)?$'
error_line="keyseq-cli: Cannot create file 5000.TXT: the name is a folder."
if grep -q $'\e' "$dir/screen.txt"; then
  fail "the screen shows an escape: $(grep $'\e' "$dir/screen.txt" | cat -v)"
fi
drawn=$(grep -cE "$progress" "$dir/screen.txt" || true)
[ "$drawn" -ge 3 ] || fail "the progress line was seen $drawn times: $(cat -v "$dir/screen.txt")"
# The line is seen only as a progress line, blank, or the error line that
# follows it.
others=$(grep '^seen' "$dir/screen.txt" | grep -vE "$progress" |
           grep -vxF "seen $error_line" | cat -v || true)
[ -z "$others" ] || fail "a progress line drawn over another: $others"
shown=$(grep '^shown' "$dir/screen.txt" | sed 's/^shown //' | cat -v)
[ "$shown" = "$error_line" ] ||
  fail "after the run the screen shows: $shown"

echo "A folder's name as Windows writes it, every character of it"
names=('C:\no\such' '\\server\share' 'Zürich 日本')
for name in "${names[@]}"; do
  dir=$(new_folder names)
  in_console "$dir" "'$wine_run' '$cli' -C '$name'"
  grep -qF "keyseq-cli: Cannot change to folder $name: " "$scratch/shown" ||
    fail "the console shows: $(tr -d '\r' <"$scratch/shown" | grep keyseq-cli)"
  # Redirected, in the console's code page: here UTF-8.
  in_console "$dir" "'$wine_run' '$console_mode' report --utf8-stderr err.txt '$cli' -C '$name'"
  grep -qF "keyseq-cli: Cannot change to folder $name: " "$dir/err.txt" ||
    fail "a file after chcp 65001 holds: $(cat "$dir/err.txt")"
done

echo "/? and the Windows help"
for args in '/?' '-q /?' '-C x /?'; do
  # shellcheck disable=SC2086
  (cd "$scratch" && "$wine_run" "$cli" $args) >"$scratch/help" 2>&1 && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "keyseq-cli.exe $args: exit status $status"
  grep -q '^Usage: keyseq-cli ' "$scratch/help" || fail "keyseq-cli.exe $args shows no help"
  # Redirected to a file, as Windows' tools write text: CR LF line ends.
  ! grep -qv $'\r$' "$scratch/help" || fail "keyseq-cli.exe $args: a line ends without CR LF"
done
(cd "$scratch" && "$wine_run" "$cli" -- /?) >/dev/null 2>&1 && status=0 || status=$?
[ "$status" -eq 2 ] || fail "keyseq-cli.exe -- /?: exit status $status, not 2"
help=$(cd "$scratch" && "$wine_run" "$cli" --help | tr -d '\r')
for line in '  -h, --help, /?       show this help and exit' \
            '  keyseq-cli: Cannot open file KEY.TXT: The system cannot find the file specified.' \
            '  0xC000013A  stopped by Ctrl+C or Ctrl+Break (cmd shows -1073741510)'; do
  grep -qxF -- "$line" <<<"$help" || fail "the help lacks the line '$line'"
done

[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
