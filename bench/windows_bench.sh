#!/usr/bin/env bash
# The Windows programs' speed under Wine: a rerun (every file there
# already) of keyseq-cli.exe -q against a rerun of keyseq.exe's window,
# started by a click on START under Xvfb with openbox and timed until its
# title reads 32767 and 32767.TXT is written again, with their ratio. The
# window's figure is read at 0.2 s. Both write into FOLDER (default:
# BUILD/windows-bench), removed afterwards. Under Wine a file call and a
# look at the message queue are round trips to the Wine server, so these
# figures say nothing of Windows itself.
#
# Usage: bench/windows_bench.sh [BUILD] [ROUNDS] [FOLDER]   (default BUILD: build-windows)

set -eu
set -o pipefail
repo=$(dirname "$(dirname "$(realpath "$0")")")
build=$(realpath "${1:-$repo/build-windows}")
rounds=${2:-1}
folder=${3:-$build/windows-bench}
window_exe=$build/win/keyseq.exe
cli_exe=$build/cli/keyseq-cli.exe
wine_run=$repo/tests/windows/wine_run.sh
[[ -f $window_exe && -f $cli_exe ]] || { echo "build $window_exe and $cli_exe first" >&2; exit 1; }

# shellcheck source=../tests/e2e/lib/x_session.sh
source "$repo/tests/e2e/lib/x_session.sh"
fail_without Xvfb openbox xdotool wmctrl wine
user=${KEYSEQ_WINE_USER:-nobody}
own_prefix=""
if [[ -z ${KEYSEQ_WINEPREFIX:-} ]]; then
  own_prefix=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-wine.XXXXXX")
  export KEYSEQ_WINEPREFIX=$own_prefix
fi
logs=$(mktemp -d)
chmod 755 "$logs"
app_pid=""
finish() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  stop_x_session
  if [[ -n $own_prefix ]]; then
    as_user=()
    [[ $(id -u) -ne 0 ]] || as_user=(runuser -u "$user" --)
    "${as_user[@]}" env WINEPREFIX="$own_prefix" wineserver -k 2>/dev/null || true
    rm -rf "$own_prefix" "$own_prefix.lock" "$own_prefix.log"
  fi
  rm -rf "$logs" "$folder"
}
trap finish EXIT

rm -rf "$folder"
mkdir -p "$folder"
cp "$repo/examples/KEY.TXT" "$folder/KEY.TXT"
[[ $(id -u) -ne 0 ]] || chown -R "$user" "$folder"
echo "keyseq-cli.exe: the first run, which makes the files..." >&2
(cd "$folder" && "$wine_run" "$cli_exe" -q)

seconds_since() { echo "scale=1; ($(date +%s%N) - $1) / 1000000000" | bc; }

start_x_session "$logs"
for round in $(seq "$rounds"); do
  echo "round $round: keyseq-cli.exe -q, a rerun..." >&2
  start=$(date +%s%N)
  (cd "$folder" && "$wine_run" "$cli_exe" -q)
  cli_seconds=$(seconds_since "$start")

  echo "round $round: keyseq.exe, a rerun..." >&2
  (cd "$folder" && exec "$wine_run" "$window_exe") >"$logs/keyseq.log" 2>&1 &
  app_pid=$!
  form=""
  for _ in $(seq 600); do
    form=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n1 || true)
    [[ -n $form ]] && break
    sleep 0.2
  done
  [[ -n $form ]] || { echo "no window named Form1 appeared" >&2; exit 1; }
  touch "$logs/mark"
  start=$(date +%s%N)
  xdotool mousemove --window "$form" 52 28 click 1
  until [[ $(xdotool getwindowname "$form" 2>/dev/null) == 32767 &&
           $folder/32767.TXT -nt $logs/mark ]]; do
    sleep 0.2
  done
  window_seconds=$(seconds_since "$start")
  close_window "$form"
  wait "$app_pid" || true
  app_pid=""
  printf 'round %d: keyseq-cli.exe rerun %s s, window rerun %s s, window/cli %s\n' \
    "$round" "$cli_seconds" "$window_seconds" \
    "$(echo "scale=2; $window_seconds / $cli_seconds" | bc)"
done
