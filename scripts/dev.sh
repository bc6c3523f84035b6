#!/usr/bin/env bash
# Sets up, builds and runs keyseq on Debian: installs what is missing, then
#   scripts/dev.sh run    starts keyseq in run/, seeded with examples/KEY.TXT
#   scripts/dev.sh test   runs every test: the unit, window and end-to-end
#                         tests, the same under AddressSanitizer and
#                         UndefinedBehaviorSanitizer, the fuzz corpus, and
#                         the Debian package's checks
#   scripts/dev.sh package  writes the Debian package dist/keyseq_VERSION_ARCH.deb
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

# Packages for building and running.
run_packages=(g++ cmake make libgtest-dev qt6-base-dev libx11-dev libglib2.0-dev
  libwayland-dev)
# And for the tests: a virtual X server with a window manager for the
# end-to-end test, clang's sanitizer and fuzzer runtimes, a session bus for
# the task bar's progress, Weston with Qt's Wayland platform and the headers
# of its test module for the Wayland end-to-end test, AT-SPI and its Python
# client for the screen reader's end-to-end test.
test_packages=(xvfb xauth openbox xdotool x11-utils clang libclang-rt-14-dev dbus
  weston qt6-wayland libweston-10-dev at-spi2-core python3-pyatspi)
# And for the Debian package and its checks: the shared-library dependencies,
# lintian, the desktop entry's validator, the manual page renderer.
package_packages=(dpkg-dev file lintian desktop-file-utils man-db)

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

# Builds the programs alone (no tests) with Debian's build flags, all
# hardening on, in build-package/ and writes the package into dist/; sets
# `deb` to its path.
make_package() {
  local package_build="$root/build-package"
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S "$root" -B "$package_build" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_STRIP="$root/packaging/strip.sh" \
    -DBUILD_TESTING=OFF -DKEYSEQ_BUILD_BENCH=OFF >/dev/null
  cmake --build "$package_build" -j "$jobs"
  rm -f "$package_build"/keyseq_*.deb
  (cd "$package_build" && cpack -G DEB >/dev/null)
  local name
  name=$(cd "$package_build" && ls keyseq_*.deb)
  mkdir -p "$root/dist"
  cp "$package_build/$name" "$root/dist/$name"
  deb="$root/dist/$name"
  echo "Wrote $deb"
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
    install_missing "${run_packages[@]}" "${test_packages[@]}" "${package_packages[@]}"
    configure_and_build
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
    if [ -x "$root/.ci/sanitize" ]; then "$root/.ci/sanitize"; fi
    if [ -x "$root/fuzz/replay_corpus.sh" ]; then "$root/fuzz/replay_corpus.sh"; fi
    make_package
    "$root/packaging/check_package.sh" "$deb" "$build/cli/keyseq-cli" "$root/examples/KEY.TXT"
    ;;
  package)
    install_missing "${run_packages[@]}" "${package_packages[@]}"
    make_package
    ;;
  *)
    echo "usage: scripts/dev.sh run | test | package" >&2
    exit 2
    ;;
esac
