#!/usr/bin/env bash
# cli_compare.sh CASE WINE_RUN WINDOWS_CLI LINUX_CLI HOLDER KEY_FILE
#
# Runs keyseq-cli.exe under Wine and the Linux keyseq-cli on the same case,
# each in a folder of its own set up alike, and checks that they agree: the
# exit status, the error line (up to the cause where the cause is the
# system's words, which differ between Windows, Wine and Linux; whole where
# it is keyseq's own) and every file in the folder, byte for byte. Both run
# as the same ordinary user when this runs as root, so that a read-only
# file binds. Exit 77 (skip) when the Linux keyseq-cli is not built.
set -euo pipefail

case_name=$1 wine_run=$2 windows_cli=$3 linux_cli=$4 holder=$5 key_file=$6

if [ ! -x "$linux_cli" ]; then
  echo "SKIP: no Linux keyseq-cli at '$linux_cli' to compare with"
  exit 77
fi

user=${KEYSEQ_WINE_USER:-nobody}
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(runuser -u "$user" --)

# shellcheck source=../e2e/lib/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib/scratch.sh"
make_scratch scratch cli-compare
# The Linux holders go into scratch_pids, ended by a signal; the Windows
# one is ended by closing its stdin.
windows_holder=""
stop_windows_holder() {
  if [ -n "$windows_holder" ]; then
    exec 8>&-
    wait "$windows_holder" 2>/dev/null || true
  fi
}
on_teardown stop_windows_holder
chmod 755 "$scratch"

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

# The folder each program works in: $scratch/windows/<sub> and
# $scratch/linux/<sub>; `sub` is empty unless a case sets it.
sub=""
folder() { echo "$scratch/$1${sub:+/$sub}"; }

# Runs `arrange` in both folders (as the ordinary user, so the files are
# theirs), with the working directory the folder and $side naming which.
arrange_both() {
  local side
  for side in windows linux; do
    mkdir -p "$(folder "$side")"
    (cd "$(folder "$side")" && side=$side "$@")
    [ "$(id -u)" -ne 0 ] || chown -R "$user" "$scratch/$side"
  done
}

# Holds `file` open in the folder of `side` from another program of that
# side: a Windows process for keyseq-cli.exe (share modes bind only between
# Windows processes), a Linux one for keyseq-cli. `mode` is read or write.
hold() {
  local side=$1 mode=$2 file=$3 dir
  dir=$(folder "$side")
  if [ "$side" = windows ]; then
    local ready="$scratch/holder-ready" pipe="$scratch/holder-pipe"
    rm -f "$ready" "$pipe"
    mkfifo "$pipe"
    chmod 666 "$pipe"
    (cd "$dir" && exec "$wine_run" "$holder" "$mode" "$file" <"$pipe" >"$ready") &
    windows_holder=$!
    exec 8>"$pipe"  # the holder holds until this end closes
    for _ in $(seq 200); do
      grep -q holding "$ready" 2>/dev/null && return 0
      sleep 0.1
    done
    fail "the Windows holder did not open $file"
  else
    if [ "$mode" = write ]; then
      (cd "$dir" && exec sleep 600 3>>"$file" 8>&-) &
    else
      (cd "$dir" && exec sleep 600 3<"$file" 8>&-) &
    fi
    scratch_pids+=($!)
  fi
}

# Runs both programs with `args`; sets win_status, linux_status and leaves
# their stderr in $scratch/{windows,linux}.err.
run_both() {
  set +e
  (cd "$(folder windows)" && "$wine_run" "$windows_cli" "$@") \
    >"$scratch/windows.out" 2>"$scratch/windows.err"
  win_status=$?
  (cd "$(folder linux)" && "${as_user[@]}" "$linux_cli" "$@") \
    >"$scratch/linux.out" 2>"$scratch/linux.err"
  linux_status=$?
  set -e
}

# Checks the statuses and that the two error texts agree: whole, or, with
# `--message-only`, up to the cause (the part before the second ": "), or,
# with `--key-line-aside`, all but the key line between its quotes, which
# each shows as its character set prints it (code page 1252 under Wine).
expect_same_result() {
  local how=${1:-whole} win_err linux_err
  [ "$win_status" -eq "$linux_status" ] ||
    fail "exit status $win_status under Wine, $linux_status on Linux"
  win_err=$(tr -d '\r' <"$scratch/windows.err")
  linux_err=$(cat "$scratch/linux.err")
  if [ "$how" = --message-only ]; then
    win_err=$(sed -E 's/^(keyseq-cli: [^:]*): .*/\1/' <<<"$win_err")
    linux_err=$(sed -E 's/^(keyseq-cli: [^:]*): .*/\1/' <<<"$linux_err")
  elif [ "$how" = --key-line-aside ]; then
    win_err=$(LC_ALL=C sed -E "s/'.*' is not/'' is not/" <<<"$win_err")
    linux_err=$(LC_ALL=C sed -E "s/'.*' is not/'' is not/" <<<"$linux_err")
  fi
  [ "$win_err" = "$linux_err" ] ||
    fail "stderr differs:"$'\n'"  Wine:  $win_err"$'\n'"  Linux: $linux_err"
  # Redirected, the answers' lines end with CR LF, as Windows' tools write.
  cmp -s "$scratch/windows.out" <(sed 's/$/\r/' "$scratch/linux.out") ||
    fail "stdout differs from Linux's with CR LF line ends: $(od -c "$scratch/windows.out" | head -3)"
}

# Checks that both folders hold the same names with the same bytes.
expect_same_files() {
  local names
  names=$(cd "$(folder linux)" && ls -A | sort)
  [ "$names" = "$(cd "$(folder windows)" && ls -A | sort)" ] ||
    fail "the folders hold different files"
  diff -r -q "$(folder windows)" "$(folder linux)" >/dev/null ||
    fail "a file differs: $(diff -r -q "$(folder windows)" "$(folder linux)" | head -n3)"
}

key() { cp "$key_file" KEY.TXT; }
# The sample key with `line` (a printf format) as line 18.
bad_key() { { head -n17 "$key_file"; printf "$1\r\n"; } >KEY.TXT; }
# The sample key as a text editor saves it, in `form`: utf8bom (UTF-8 with
# a byte order mark), utf16le-bom, utf16be-bom, utf16le or utf16be.
editor_key() {
  case $1 in
    utf8bom) printf '\357\273\277' ;;
    utf16le-bom) printf '\377\376' ;;
    utf16be-bom) printf '\376\377' ;;
  esac >KEY.TXT
  case $1 in
    utf8*) cat "$key_file" ;;
    utf16le*) iconv -f ASCII -t UTF-16LE "$key_file" ;;
    utf16be*) iconv -f ASCII -t UTF-16BE "$key_file" ;;
  esac >>KEY.TXT
}
read_only_5() { key; printf 'old\r\n' >5.TXT; chmod 444 5.TXT; }
folder_5() { key; mkdir 5.TXT; }
other_names_5() { key; printf 'elsewhere\r\n' >../$side-elsewhere.TXT; ln ../$side-elsewhere.TXT 5.TXT; }
nothing() { :; }

# The cases: tests/windows/CMakeLists.txt makes each arm below (two spaces,
# a name, a parenthesis) a CTest entry windows.cli.NAME.
case $case_name in
  FullRunByteIdentical)
    arrange_both key
    run_both -q
    expect_same_result
    [ "$(ls "$(folder windows)" | wc -l)" -eq 32769 ] || fail "not 32768 files"
    expect_same_files
    ;;
  MissingKeyFile)
    arrange_both nothing
    run_both
    expect_same_result --message-only
    expect_same_files
    ;;
  KeyLineErrors)
    for line in '42 ' '4\0332\t\\x' '$100000000' ''; do
      rm -rf "$scratch/windows" "$scratch/linux"
      arrange_both bad_key "$line"
      run_both
      expect_same_result
      expect_same_files
    done
    ;;
  KeyFilesOfTextEditors)
    # keyseq's own cause after the line, on both systems.
    for form in utf8bom utf16le-bom utf16be-bom utf16le utf16be; do
      rm -rf "$scratch/windows" "$scratch/linux"
      arrange_both editor_key "$form"
      run_both
      expect_same_result --key-line-aside
      LC_ALL=C grep -q 'value: the file' "$scratch/windows.err" || fail "$form: no cause named"
    done
    ;;
  KeyFileTooLarge)
    arrange_both sh -c 'head -c 16777217 /dev/zero | tr "\0" "1" >KEY.TXT'
    run_both
    expect_same_result
    ;;
  ReadOnlyOutput)
    # Linux gives the system's cause to an ordinary user, keyseq's own to
    # root; Windows keyseq's own.
    arrange_both read_only_5
    run_both
    expect_same_result --message-only
    expect_same_files
    ;;
  FolderAsOutput)
    arrange_both folder_5
    run_both
    expect_same_result --message-only
    expect_same_files
    ;;
  OutputWithOtherNames)
    arrange_both other_names_5
    run_both
    expect_same_result
    expect_same_files
    cmp -s "$scratch/windows-elsewhere.TXT" "$scratch/linux-elsewhere.TXT" ||
      fail "the file behind the other name changed"
    ;;
  KeyFileHeldOpenForWriting)
    arrange_both key
    hold windows write KEY.TXT
    hold linux write KEY.TXT
    run_both
    expect_same_result
    expect_same_files
    ;;
  OutputHeldOpenByAReader)
    arrange_both sh -c "cp '$key_file' KEY.TXT; printf 'old\r\n' >5.TXT"
    hold windows read 5.TXT
    hold linux read 5.TXT
    run_both
    expect_same_result
    expect_same_files
    ;;
  NonAsciiFolder)
    # "Schlüssel-キー": -C reaches it, and the run there writes as on Linux
    # up to the read-only 5.TXT.
    sub=$'Schl\xc3\xbcssel-\xe3\x82\xad\xe3\x83\xbc'
    arrange_both read_only_5
    sub=""
    run_both -C $'Schl\xc3\xbcssel-\xe3\x82\xad\xe3\x83\xbc'
    expect_same_result --message-only
    expect_same_files
    ;;
  MissingFolder)
    arrange_both nothing
    run_both -C nowhere
    expect_same_result --message-only
    ;;
  UsageAndVersion)
    arrange_both nothing
    for args in --foo --foo=3 -x -qx -C --dir --quiet=3 --vers=1 extra \
                '-C a -C b' --version; do
      # shellcheck disable=SC2086
      run_both $args
      expect_same_result
    done
    ;;
  CtrlCStopsAfterTheFile)
    # Wine turns SIGINT into the console's Ctrl+C; keyseq-cli.exe completes
    # the file it builds and exits with STATUS_CONTROL_C_EXIT, of which Wine
    # passes on the low byte, 0x3A.
    arrange_both key
    (cd "$(folder windows)" && exec "$wine_run" "$windows_cli" -q) 2>"$scratch/windows.err" &
    runner=$!
    # The Wine process of keyseq-cli.exe: the runner itself, or its child
    # when runuser stands between.
    target=""
    for _ in $(seq 300); do
      for pid in "$runner" $(pgrep -P "$runner" || true); do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = keyseq-cli.exe ] && target=$pid
      done
      [ -n "$target" ] && [ -e "$(folder windows)/300.TXT" ] && break
      sleep 0.1
    done
    [ -n "$target" ] || fail "keyseq-cli.exe did not start"
    kill -INT "$target"
    set +e
    wait "$runner"
    win_status=$?
    set -e
    [ "$win_status" -eq $((0xC000013A & 0xFF)) ] || fail "exit status $win_status"
    last=$(cd "$(folder windows)" && ls | grep -v KEY | sed 's/\.TXT$//' | sort -n | tail -n1)
    [ "$(cd "$(folder windows)" && ls | grep -vc KEY)" -eq $((last + 1)) ] ||
      fail "files are missing before $last.TXT"
    (cd "$(folder linux)" && "${as_user[@]}" "$linux_cli" -q)
    for n in $(seq 0 "$last"); do
      cmp -s "$(folder windows)/$n.TXT" "$(folder linux)/$n.TXT" ||
        fail "$n.TXT differs from the Linux build's"
    done
    [ ! -s "$scratch/windows.err" ] || fail "stderr: $(cat "$scratch/windows.err")"
    ;;
  *)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
