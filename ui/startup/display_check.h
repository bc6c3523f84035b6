#ifndef KEYSEQ_UI_STARTUP_DISPLAY_CHECK_H_
#define KEYSEQ_UI_STARTUP_DISPLAY_CHECK_H_

// The display check: whether a display Qt will try can be reached, asked
// before Qt starts, because Qt aborts when none can.

#include <optional>
#include <string>
#include <vector>

namespace keyseq::ui {

/// The platforms Qt 6.4 tries, in its order (`entries`), from the
/// environment: QT_QPA_PLATFORM when it is not empty (a list separated by
/// ';', each with optional ":options"; `named_by_user` then); otherwise
/// "wayland" then "xcb" when WAYLAND_DISPLAY is set (even empty) or
/// XDG_SESSION_TYPE is "wayland", else "xcb" alone. The one reading of
/// QT_QPA_PLATFORM in keyseq.
struct QtPlatforms {
  std::vector<std::string> entries;
  bool named_by_user = false;
};
QtPlatforms PlatformsQtTries();

/// Whether `entry`, one of QtPlatforms::entries, is one of Qt's Wayland
/// platforms ("wayland", "wayland-egl", ...).
bool IsWaylandPlatform(const std::string& entry);

/// True when Qt will look for a display (every platform of
/// PlatformsQtTries() is xcb or a Wayland one) and the environment names
/// none (DISPLAY and WAYLAND_DISPLAY unset or empty).
bool DisplayMissing();

/// Tries each platform of PlatformsQtTries() in turn as Qt will: X11
/// ("xcb") by connecting to DISPLAY, Wayland ("wayland", "wayland-egl",
/// ...) by connecting to WAYLAND_DISPLAY (or "wayland-0"); the libraries
/// are those Qt's own platforms load. A platform that needs no display
/// ends the check, as does a display that answers, which is closed again.
/// Returns nothing then; otherwise the text of the line that says why no
/// window can open, without the program's name, for example
/// "Cannot open display :9: Connection refused". What the libraries write
/// on stderr meanwhile is taken as their account of the cause and not
/// passed on.
std::optional<std::string> UnreachableDisplay();

/// The line that says why no window can open, without the program's name
/// and with its full stop: that there is no display (DisplayMissing), or
/// UnreachableDisplay()'s. Nothing when the window can open.
std::optional<std::string> NoWindowCause();

/// True when DISPLAY names an X server that answers, as Qt's xcb platform
/// would connect to it.
bool XServerAnswers();

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_STARTUP_DISPLAY_CHECK_H_
