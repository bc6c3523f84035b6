#!/bin/bash
# Checks the Debian package as a user and a packager would meet it:
#  - lintian reports no error and no warning, pedantic, on the .changes
#    beside DEB, so on the source package, DEB and its -dbgsym package (its
#    whole report is printed);
#  - the -dbgsym package beside DEB holds the debug information of both
#    programs, found by their build ids;
#  - the control fields: Depends from the linked libraries and the Qt
#    platform plugins, Recommends the Wayland plugin, the version that of
#    the Debian changelog it carries;
#  - the AppStream metainfo and the tree it describes pass appstreamcli's
#    pedantic validation; the bash completions offer the options and
#    folders (completion/completion_test.sh);
#  - the files: both programs stripped, their manual pages rendering without
#    a warning, the desktop entry valid and the default program for no
#    file type (xdg-mime), the icons, copyright and changelog, the sample
#    key KEY_FILE in the examples;
#  - the programs unpacked with dpkg-deb -x run from the package alone: their
#    --help and --version, and keyseq-cli's full run over KEY_FILE
#    byte-identical to that of REFERENCE_CLI (the build's keyseq-cli);
#  - under Xvfb, where it is installed, the unpacked window's WM_CLASS is
#    the StartupWMClass of the desktop entry, and its icon is keyseq's;
#  - the desktop entry is shown in menus, and in Dolphin, Nemo and
#    PCManFM-Qt, where they are installed, the context menu of a folder
#    and of the folder shown holds "Open keyseq Here", which starts the
#    unpacked keyseq in that folder (tests/e2e/folder_action_e2e.sh).
#
#   packaging/check_package.sh DEB REFERENCE_CLI KEY_FILE
set -euo pipefail

deb=$(realpath "$1")
reference=$(realpath "$2")
key=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/keyseq-package-XXXXXX")
# Qt makes a runtime folder in TMPDIR where XDG_RUNTIME_DIR is unset.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
pass() { echo "ok: $*"; }

changes=${deb%.deb}.changes
[ -f "$changes" ] || fail "no $(basename "$changes") beside $(basename "$deb")"
echo "== lintian $(basename "$changes")"
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning "$changes" >"$work/lintian" 2>&1 ||
  lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" || true
if [ "$lintian_status" -ne 0 ] || grep -q '^[EW]: ' "$work/lintian"; then
  fail "lintian reports errors or warnings (exit status $lintian_status)"
else
  pass "lintian: no error, no warning"
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = keyseq ] || fail "Package is $(field Package)"
depends=$(field Depends)
for needed in qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is $(field Recommends)"
pass "Depends: $depends; Recommends: $(field Recommends)"

root=$work/root
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/keyseq
for file in usr/bin/keyseq usr/bin/keyseq-cli usr/share/applications/keyseq.desktop \
            usr/share/icons/hicolor/scalable/apps/keyseq.svg \
            usr/share/man/man1/keyseq.1.gz usr/share/man/man1/keyseq-cli.1.gz \
            usr/share/kio/servicemenus/keyseq.desktop usr/share/nemo/actions/keyseq.nemo_action \
            usr/share/nemo/actions/keyseq-background.nemo_action \
            usr/share/file-manager/actions/keyseq.desktop \
            usr/share/doc/keyseq/copyright usr/share/doc/keyseq/changelog.gz \
            usr/share/doc/keyseq/examples/KEY.TXT \
            usr/share/bash-completion/completions/keyseq \
            usr/share/bash-completion/completions/keyseq-cli; do
  [ -f "$root/$file" ] || fail "no /$file"
done
for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/keyseq.png
  [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] || fail "icon $icon: $(file -b "$icon")"
done
cmp -s "$doc/examples/KEY.TXT" "$key" || fail "/usr/share/doc/keyseq/examples/KEY.TXT is not the sample key"
changelog_version=$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$(field Version)" ] ||
  fail "changelog's version $changelog_version, package's $(field Version)"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "copyright is not in the machine-readable format"

for program in keyseq keyseq-cli; do
  binary=$root/usr/bin/$program
  [[ $(file -b "$binary") == *", stripped"* ]] || fail "$program is not stripped: $(file -b "$binary")"
  missing=$(ldd "$binary" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$program.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $program.1.gz: $warnings"
  # Its EXAMPLES show how to make a key, naming the installed sample.
  examples=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/$program.1.gz" 2>/dev/null |
    sed -n '/^EXAMPLES/,/^[A-Z]/p')
  [[ $examples == *" /usr/share/doc/keyseq/examples/KEY.TXT"* ]] ||
    fail "man $program: EXAMPLES does not name /usr/share/doc/keyseq/examples/KEY.TXT"
  # From the package alone: a bare environment, no display, no build tree.
  env -i PATH=/usr/bin:/bin "$binary" --help >"$work/help" || fail "$program --help"
  grep -q "^Usage: $program " "$work/help" || fail "$program --help: $(head -n 1 "$work/help")"
  # --version in GNU's form: name, the package's in parentheses where it
  # differs, and version; the copyright of the copyright file; the licence.
  version=$(env -i PATH=/usr/bin:/bin "$binary" --version) || fail "$program --version"
  name_line="$program ${changelog_version%%-*}"
  [ "$program" = keyseq ] || name_line="$program (keyseq) ${changelog_version%%-*}"
  copyright_line="Copyright (C) $(sed -n 's/^Copyright: //p' "$doc/copyright" | head -n 1)"
  [ "$(sed -n 1p <<<"$version")" = "$name_line" ] &&
    [ "$(sed -n 2p <<<"$version")" = "$copyright_line" ] &&
    [[ $(sed -n 3p <<<"$version") == "License MIT: <https://"*">." ]] ||
    fail "$program --version, not '$name_line', '$copyright_line', 'License MIT: ...': $version"
done
pass "files, stripped programs, manual pages, --help and --version"

# The bash completions, as installed, offer each program's options and
# folders where it takes one.
completion_status=0
bash "$(dirname "$0")/../completion/completion_test.sh" "$root/usr/share/bash-completion/completions" \
  keyseq-cli keyseq >"$work/completion" 2>&1 || completion_status=$?
case $completion_status in
  0) pass "bash completion of keyseq-cli and keyseq" ;;
  77) echo "skipped: $(cat "$work/completion")" ;;
  *) fail "bash completion: $(grep FAIL "$work/completion")" ;;
esac

# Each program's build id names its debug file in the -dbgsym package, and
# that file holds the debug information.
dbgsym=$(dirname "$deb")/$(basename "$deb" | sed 's/^keyseq_/keyseq-dbgsym_/')
debug_found=0
dpkg-deb -x "$dbgsym" "$work/dbgsym" || fail "cannot unpack $(basename "$dbgsym")"
for program in keyseq keyseq-cli; do
  build_id=$(readelf -n "$root/usr/bin/$program" | sed -n 's/^ *Build ID: //p')
  debug=$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
  if [ -z "$build_id" ]; then
    fail "$program has no build id"
  elif readelf -S "$debug" 2>/dev/null | grep -q ' \.debug_info '; then
    debug_found=$((debug_found + 1))
  else
    fail "$(basename "$dbgsym") has no debug information for $program (${debug#"$work/dbgsym"})"
  fi
done
[ "$debug_found" -ne 2 ] || pass "$(basename "$dbgsym"): the debug information of both programs"

validation=$(desktop-file-validate "$root/usr/share/applications/keyseq.desktop" 2>&1) ||
  fail "desktop-file-validate: $validation"
[ -z "$validation" ] || fail "desktop-file-validate: $validation"
# The entry is in the desktop's menu and search (a start from there opens
# the window in the home folder).
if grep -qE '^(NoDisplay|Hidden)=true' "$root/usr/share/applications/keyseq.desktop"; then
  fail "the desktop entry is hidden from menus: $(grep -E '^(NoDisplay|Hidden)=' "$root/usr/share/applications/keyseq.desktop")"
fi

# Software centres list keyseq: its AppStream metainfo, and with it the
# installed tree (the desktop entry it launches, the file's name), without
# a single issue, pedantic ones included; no URL is fetched, since the
# check runs without a network.
metainfo=$root/usr/share/metainfo/org.example.keyseq.metainfo.xml
metainfo_valid=1
for validation in "validate --pedantic --no-net $metainfo" "validate-tree --pedantic --no-net $root"; do
  # shellcheck disable=SC2086 # the words of the command
  if ! report=$(appstreamcli $validation 2>&1) || grep -qE '^[EWIP]: ' <<<"$report"; then
    fail "appstreamcli ${validation%% *}: $report"
    metainfo_valid=0
  fi
done
[ "$metainfo_valid" -eq 0 ] ||
  pass "AppStream metainfo: $(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo"), valid, pedantic"
# As installed, appstreamcli finds it by a search for its name: the
# package's metainfo and desktop entry beside the system's, bound over
# the system's folders in a mount namespace of its own (root only), with a
# cache of its own.
if [ "$(id -u)" -eq 0 ] && [ -d /usr/share/metainfo ] && command -v unshare >/dev/null &&
  command -v appstreamcli >/dev/null; then
  mkdir -p "$work/appstream/metainfo" "$work/appstream/applications" "$work/appstream/cache"
  cp -r /usr/share/metainfo/. "$root/usr/share/metainfo/." "$work/appstream/metainfo/" 2>/dev/null || true
  cp -r /usr/share/applications/. "$root/usr/share/applications/." "$work/appstream/applications/"
  found=$(unshare -m bash -c '
    mount --bind "$1/metainfo" /usr/share/metainfo &&
      mount --bind "$1/applications" /usr/share/applications || exit 1
    for cache in /var/cache/swcatalog /var/cache/app-info; do
      [ ! -d "$cache" ] || mount -t tmpfs none "$cache"
    done
    HOME=$1 XDG_CACHE_HOME=$1/cache appstreamcli search keyseq --no-cache' _ "$work/appstream" 2>&1) || true
  if grep -q '^Identifier: org.example.keyseq \[desktop-application\]' <<<"$found"; then
    pass "appstreamcli search keyseq finds org.example.keyseq once installed"
  else
    fail "appstreamcli search keyseq, installed: $found"
  fi
else
  echo "skipped: appstreamcli search as installed (needs root, unshare, appstreamcli, /usr/share/metainfo)"
fi

# Installing keyseq makes it no default program. Where no mimeapps.list names
# one, a desktop takes the first entry of mimeinfo.cache that claims the type,
# and keyseq.desktop sorts before the stub editor put beside it here.
apps=$work/xdg/share/applications
mkdir -p "$apps" "$work/xdg/home" "$work/xdg/config" "$work/xdg/config-dirs" "$work/xdg/data-home"
cp "$root/usr/share/applications/keyseq.desktop" "$apps/"
printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=Stub Editor' 'Exec=true %f' \
  'MimeType=text/plain;inode/directory;' >"$apps/stub-editor.desktop"
update-desktop-database "$apps"
for type in text/plain inode/directory; do
  default=$(env -i PATH=/usr/bin:/bin HOME="$work/xdg/home" XDG_CONFIG_HOME="$work/xdg/config" \
    XDG_CONFIG_DIRS="$work/xdg/config-dirs" XDG_DATA_HOME="$work/xdg/data-home" \
    XDG_DATA_DIRS="$work/xdg/share" xdg-mime query default "$type") || true
  [ "$default" = stub-editor.desktop ] ||
    fail "xdg-mime query default $type answers '$default', not stub-editor.desktop"
done
pass "the desktop entry claims no file type: the stub editor stays the default for text/plain and inode/directory"

# A full run of each keyseq-cli in a folder of its own, compared file by file.
mkdir "$work/package-run" "$work/reference-run"
cp "$key" "$work/package-run/KEY.TXT"
cp "$key" "$work/reference-run/KEY.TXT"
(cd "$work/package-run" && env -i PATH=/usr/bin:/bin "$root/usr/bin/keyseq-cli") ||
  fail "the unpacked keyseq-cli exited with $?"
(cd "$work/reference-run" && "$reference") || fail "the reference keyseq-cli exited with $?"
files=$(find "$work/package-run" -name '[0-9]*.TXT' | wc -l)
[ "$files" -eq 32768 ] || fail "the unpacked keyseq-cli wrote $files files"
if diff -r "$work/package-run" "$work/reference-run" >/dev/null; then
  pass "full run of the unpacked keyseq-cli: $files files, identical to the build's"
else
  fail "the unpacked keyseq-cli's files differ from the build's"
fi

# The window's class and icon as the window system sees them: the class is
# the StartupWMClass of the desktop entry, the icon comes in every size.
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null; then
  (cd "$work/package-run" && xvfb-run -a bash -c '
    "$1" & pid=$!
    for _ in $(seq 100); do
      window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] && xprop -id "$window" WM_CLASS _NET_WM_ICON
    kill "$pid"' _ "$root/usr/bin/keyseq" >"$work/xprop" 2>/dev/null) || true
  wm_class=$(grep '^WM_CLASS' "$work/xprop" || true)
  startup_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/keyseq.desktop")
  # Qt gives the window system the sizes below 256.
  icons=$(grep -o 'Icon ([0-9]* x [0-9]*)' "$work/xprop" | tr '\n' ' ' || true)
  if [[ $wm_class != *", \"$startup_class\"" ]]; then
    fail "window's WM_CLASS ($wm_class) is not StartupWMClass=$startup_class"
  elif [ "$icons" != "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) " ]; then
    fail "window's _NET_WM_ICON: $icons"
  else
    pass "window's $wm_class matches StartupWMClass=$startup_class; its icon: $icons"
  fi
else
  echo "skipped: the window's WM_CLASS and icon (needs xvfb-run, xdotool, xprop)"
fi

# "Open keyseq Here" in a folder's context menu starts the unpacked keyseq
# in that folder, in each file manager that reads the package's actions,
# on a selected folder and on the folder shown.
for file_manager in dolphin nemo pcmanfm-qt; do
  for place in selected shown; do
    action_status=0
    bash "$(dirname "$0")/../tests/e2e/folder_action_e2e.sh" "$root/usr" "$file_manager" "$place" ||
      action_status=$?
    case $action_status in
      0) ;;
      77) echo "skipped: $file_manager's folder action ($file_manager is not installed)" ;;
      *) fail "$file_manager's folder action ($place folder)" ;;
    esac
  done
done

exit "$status"
