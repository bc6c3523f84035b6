# Shared by the end-to-end tests that drive the window through AT-SPI, as a
# screen reader does: a private session bus with the accessibility bus on
# it, accessibility switched on there (org.a11y.Status IsEnabled, which is
# what a screen reader sets). Torn down when the calling script calls
# stop_atspi_session. Needs wait_for and start_session_bus (x_session.sh).

atspi_session_pids=()

stop_atspi_session() {
  local pid
  for pid in "${atspi_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${atspi_session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  atspi_session_pids=()
}

# Prints what is missing for an AT-SPI session, or nothing.
atspi_missing() {
  command -v dbus-daemon >/dev/null || echo "dbus-daemon (dbus)"
  [[ -x /usr/libexec/at-spi-bus-launcher ]] || echo "at-spi-bus-launcher (at-spi2-core)"
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || echo "pyatspi (python3-pyatspi)"
}

# Ends the calling script as skipped (77) when something AT-SPI needs is
# missing, saying what.
skip_without_atspi() {
  local missing
  missing=$(atspi_missing)
  if [[ -n $missing ]]; then
    echo "SKIP: missing for AT-SPI: $missing"
    exit 77
  fi
}

atspi_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled |
    grep -q 'boolean true'
}

# Starts the buses; `folder` receives their logs. Exports
# DBUS_SESSION_BUS_ADDRESS.
start_atspi_session() {
  local folder=$1
  start_session_bus "$folder" atspi_session_pids || return 1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$folder/atspi.log" 2>&1 &
  atspi_session_pids+=($!)
  if ! wait_for 30 dbus-send --session --print-reply --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress; then
    echo "the accessibility bus did not start:" >&2
    cat "$folder/atspi.log" >&2
    return 1
  fi
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
    string:IsEnabled variant:boolean:true >/dev/null
  wait_for 10 atspi_enabled
}
