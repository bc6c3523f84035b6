#!/usr/bin/env bash
# Sets up, builds and runs keyseq on Debian: installs what is missing, then
#   scripts/dev.sh run    starts keyseq in run/, seeded with examples/KEY.TXT
#   scripts/dev.sh test   runs every test: the unit, window and end-to-end
#                         tests, the same under AddressSanitizer and
#                         UndefinedBehaviorSanitizer, and the fuzz corpus
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

# Packages for building and running.
run_packages=(g++ cmake make libgtest-dev libbenchmark-dev qt6-base-dev libx11-dev libglib2.0-dev)
# And for the tests: a virtual X server with a window manager for the
# end-to-end test, clang's sanitizer and fuzzer runtimes.
test_packages=(xvfb xauth openbox xdotool x11-utils clang libclang-rt-14-dev dbus)

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$jobs"
}

case "${1:-}" in
  run)
    install_missing "${run_packages[@]}"
    configure_and_build
    mkdir -p "$root/run"
    [ -e "$root/run/KEY.TXT" ] || cp "$root/examples/KEY.TXT" "$root/run/KEY.TXT"
    cd "$root/run"
    if [ -x "$build/ui/keyseq" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      exec "$build/ui/keyseq"
    fi
    echo "No display: running keyseq-cli in $root/run instead (see README)."
    exec "$build/cli/keyseq-cli"
    ;;
  test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    configure_and_build
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
    if [ -x "$root/.ci/sanitize" ]; then "$root/.ci/sanitize"; fi
    if [ -x "$root/fuzz/replay_corpus.sh" ]; then "$root/fuzz/replay_corpus.sh"; fi
    ;;
  *)
    echo "usage: scripts/dev.sh run | test" >&2
    exit 2
    ;;
esac
