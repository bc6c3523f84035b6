#ifndef KEYSEQ_UI_STARTUP_SESSION_BUS_CHECK_H_
#define KEYSEQ_UI_STARTUP_SESSION_BUS_CHECK_H_

// The session bus check: whether the session bus answers at all, asked
// before Qt starts, because Qt's accessibility bridge and the task bar's
// progress wait on it without a limit.

#include <chrono>
#include <optional>
#include <string>

namespace keyseq::ui {

/// How long the session bus may take to answer the first line of its
/// handshake; a bus that is running answers in well under a millisecond.
inline constexpr std::chrono::milliseconds kSessionBusPatience{300};

/// The session bus as libdbus finds it: the first entry of
/// DBUS_SESSION_BUS_ADDRESS, or where that is unset, the user bus
/// XDG_RUNTIME_DIR/bus. Only local sockets (unix:path=, unix:abstract=) are
/// asked; where the bus is of another kind, or is not there at all (which
/// fails at once, as Qt meets it), returns nothing. Otherwise connects,
/// begins the authentication handshake and returns the address when no
/// byte has come back within `patience`.
std::optional<std::string> SilentSessionBus(
    std::chrono::milliseconds patience = kSessionBusPatience);

/// When SilentSessionBus() finds the bus silent, says so in one line on
/// stderr, "keyseq: The session bus ADDRESS does not answer; the window
/// goes on without it.", and points DBUS_SESSION_BUS_ADDRESS at a bus that
/// is not there, so that whatever asks for it fails at once. Call before
/// the application is made.
void LeaveSilentSessionBus();

}  // namespace keyseq::ui

#endif  // KEYSEQ_UI_STARTUP_SESSION_BUS_CHECK_H_
