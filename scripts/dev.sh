#!/usr/bin/env bash
# Sets up, builds and runs keyseq on Debian: installs what is missing, then
#   scripts/dev.sh run    starts keyseq in run/, seeded with examples/KEY.TXT
#   scripts/dev.sh check  the everyday loop: configures and builds build/,
#                         then runs the unit tests (ctest -L unit); any
#                         further arguments go to ctest (-R NAME, -j N)
#   scripts/dev.sh test   checks the format of the C and C++ files, then
#                         runs every test: the unit, window and end-to-end
#                         tests, the Windows tests under Wine, the same
#                         under AddressSanitizer and
#                         UndefinedBehaviorSanitizer, the fuzz corpus, and
#                         the Debian package's checks
#   scripts/dev.sh package  writes the Debian package dist/keyseq_VERSION_ARCH.deb,
#                         its -dbgsym package and the source package
#   scripts/dev.sh windows  cross-builds keyseq.exe, keyseq-cli.exe and their
#                         tests in build-windows/ and writes
#                         dist/keyseq-VERSION-win64.zip
# KEYSEQ_JOBS=N sets the jobs of the builds and of ctest (default: one a core).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The builds are CMakePresets.json's, which cmake --build and ctest find in
# the folder they run in.
cd "$root"
build="$root/build"  # the default preset's binaryDir
jobs=${KEYSEQ_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Packages for building and running.
run_packages=(g++ cmake make libgtest-dev qt6-base-dev libx11-dev libglib2.0-dev
  libwayland-dev)
# And for the tests: a virtual X server with a window manager for the
# end-to-end tests, a Wayland compositor that runs without a display (for
# the display check's and the Wayland end-to-end test, with Qt's Wayland
# platform and the headers of its test module), AT-SPI and its Python client
# for the screen reader's end-to-end test, clang's sanitizer and fuzzer
# runtimes, a session bus for the task bar's progress, the locale sources a
# Latin-1 locale is made from, the formatter the format check runs, a FUSE
# server (bindfs) to stop under a run; the window managers of Xfce, KDE
# Plasma and GNOME, a tiling one (i3) for the window's tile, a screenshot
# tool and OCR for the title bar's test; the file managers whose folder
# menus offer "Open keyseq Here" (Dolphin, Nemo, PCManFM-Qt for
# FileManager-Actions).
test_packages=(xvfb xauth openbox xdotool wmctrl x11-utils clang libclang-rt-14-dev dbus
  weston qt6-wayland libweston-10-dev at-spi2-core python3-pyatspi locales
  clang-format-14 bindfs xfwm4 kwin-x11 kwin-wayland kwin-style-breeze mutter
  xwayland i3-wm procps imagemagick tesseract-ocr tesseract-ocr-eng dolphin nemo
  pcmanfm-qt)
# And for the Debian package and its checks: its build tools (the rest of
# its Build-Depends are above), lintian, the desktop entry's validator and
# the default-program query (xdg-mime), the manual page renderer, the
# AppStream validator (appstreamcli), bash-completion for the completion's
# test.
package_packages=(build-essential debhelper dpkg-dev pkgconf file lintian desktop-file-utils
                  xdg-utils man-db appstream bash-completion)
# And for the Windows build and its tests under Wine: the mingw-w64 compilers
# (posix thread model), GoogleTest's sources, Wine, zip, icoutils (the
# icon made and the resources read back), xmllint (the manifest read) and
# unzip (the zip read back).
windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest
                  wine wine64 zip unzip icoutils libxml2-utils)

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
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs"
}

# Builds the Debian source package and from it the binary packages (see
# debian/rules) with dpkg-buildpackage, in a copy of the files git tracks in
# build-package/, so that no build folder, dist/ or other untracked file gets
# into the source package; copies what it wrote into dist/ and sets `deb` to
# the path of keyseq_VERSION_ARCH.deb there.
make_package() {
  if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "scripts/dev.sh package needs a git checkout; in an unpacked source package run dpkg-buildpackage -us -uc" >&2
    exit 1
  fi
  local package_build="$root/build-package" version architecture
  version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
  architecture=$(dpkg-architecture -q DEB_HOST_ARCH)
  local source="$package_build/keyseq-$version"
  rm -rf "$package_build"
  mkdir -p "$source"
  git -C "$root" ls-files -z | tar -C "$root" --null -T - -cf - | tar -C "$source" -xf -
  (cd "$source" && dpkg-buildpackage -us -uc -j"$jobs")
  mkdir -p "$root/dist"
  local file
  for file in "$package_build"/keyseq*_"$version"[._]*; do
    cp "$file" "$root/dist/"
    echo "Wrote $root/dist/$(basename "$file")"
  done
  deb="$root/dist/keyseq_${version}_$architecture.deb"
}

# Cross-builds everything for Windows in build-windows/ (the windows
# preset), comparing keyseq-cli.exe with `linux_cli` where one is given,
# and writes the zip.
build_windows() {
  local linux_cli=${1:-}
  cmake --preset windows -DKEYSEQ_LINUX_CLI="$linux_cli" >/dev/null
  cmake --build --preset windows -j "$jobs"
  cmake --build --preset windows --target windows_zip
}

# Runs `command...` with a Wine prefix of its own (KEYSEQ_WINEPREFIX),
# outside the source tree, removed afterwards with its Wine server, also
# when a step fails and ends the script. The command runs as a plain
# command, never as part of a condition (`cmd || status=$?`): there bash
# ignores set -e in every function it calls, so a failed build would go on
# to its next step and report that step's success.
with_wine_prefix() {
  wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-wine.XXXXXX")
  trap remove_wine_prefix EXIT
  KEYSEQ_WINEPREFIX="$wine_prefix" "$@"
  remove_wine_prefix
  trap - EXIT
}

remove_wine_prefix() {
  if [ -e "$wine_prefix/.keyseq-ready" ]; then
    local as_user=()
    [ "$(id -u)" -ne 0 ] || as_user=(runuser -u "${KEYSEQ_WINE_USER:-nobody}" --)
    # The server may be gone already; what matters is that none is left.
    "${as_user[@]}" env WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null || true
  fi
  rm -rf "$wine_prefix" "$wine_prefix.lock" "$wine_prefix.log"
}

windows_test() {
  build_windows "$build/cli/keyseq-cli"
  ctest --preset windows -j "$jobs"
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
  check)
    install_missing "${run_packages[@]}"
    configure_and_build
    shift
    ctest --preset unit -j "$jobs" "$@"
    ;;
  test)
    install_missing "${run_packages[@]}" "${test_packages[@]}" "${package_packages[@]}" \
      "${windows_packages[@]}"
    "$root/scripts/check_format.sh"
    configure_and_build
    ctest --preset default -j "$jobs"
    # The Windows build's tests under Wine, beside the Linux build's.
    if command -v wine >/dev/null && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
      with_wine_prefix windows_test
    else
      echo "SKIP: no Wine or mingw-w64: the Windows tests do not run" >&2
    fi
    if [ -x "$root/.ci/sanitize" ]; then "$root/.ci/sanitize"; fi
    if [ -x "$root/fuzz/replay_corpus.sh" ]; then "$root/fuzz/replay_corpus.sh"; fi
    make_package
    "$root/packaging/check_package.sh" "$deb" "$build/cli/keyseq-cli" "$root/examples/KEY.TXT"
    ;;
  package)
    install_missing "${run_packages[@]}" "${package_packages[@]}"
    make_package
    ;;
  windows)
    install_missing cmake make "${windows_packages[@]}"
    # gtest_discover_tests runs each test program under Wine as it is built.
    with_wine_prefix build_windows
    ;;
  *)
    echo "usage: scripts/dev.sh run | check [CTEST_ARGUMENTS] | test | package | windows" >&2
    exit 2
    ;;
esac
