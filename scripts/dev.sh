#!/usr/bin/env bash
# Sets up, builds and runs keyseq on Debian: installs what is missing, then
#   scripts/dev.sh run    starts keyseq in run/, seeded with examples/KEY.TXT
#   scripts/dev.sh test   runs every test: the unit, window and end-to-end
#                         tests, the same under AddressSanitizer and
#                         UndefinedBehaviorSanitizer, the fuzz corpus, and
#                         the Debian package's checks
#   scripts/dev.sh package  writes the Debian package dist/keyseq_VERSION_ARCH.deb,
#                         its -dbgsym package and the source package
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

# Packages for building and running.
run_packages=(g++ cmake make libgtest-dev qt6-base-dev libx11-dev libglib2.0-dev)
# And for the tests: a virtual X server with a window manager for the
# end-to-end test, clang's sanitizer and fuzzer runtimes, a session bus for
# the task bar's progress.
test_packages=(xvfb xauth openbox xdotool x11-utils clang libclang-rt-14-dev dbus)
# And for the Debian package and its checks: its build tools (the rest of
# its Build-Depends are above), lintian, the desktop entry's validator, the
# manual page renderer.
package_packages=(build-essential debhelper dpkg-dev pkgconf file lintian desktop-file-utils man-db)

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
