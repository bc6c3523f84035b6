"""keyseq's window as a screen reader sees it, through AT-SPI alone.

Shared by the end-to-end tests under Xvfb and under Weston: finds the
program's frame, its buttons and its error box, presses buttons by their
action, and records the frame's name changes as AT-SPI sends them.
"""

import time

import pyatspi
from gi.repository import GLib


class Failure(Exception):
    """A check that did not hold; its text says what was seen."""


def check(condition, what):
    if not condition:
        raise Failure(what)


def children(accessible):
    try:
        return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:  # the object has gone meanwhile
        return []


def find(accessible, predicate):
    """The first object under `accessible`, itself included, that
    `predicate` accepts, or None."""
    try:
        if predicate(accessible):
            return accessible
    except Exception:
        return None
    for child in children(accessible):
        found = find(child, predicate)
        if found is not None:
            return found
    return None


def role(accessible):
    """The role's name, or "" for an object that has gone meanwhile."""
    try:
        return accessible.getRoleName()
    except Exception:
        return ""


def application(pid, seconds=60):
    """The accessible application of process `pid`, once it has a frame or
    a filler window (within `seconds`)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                continue
        time.sleep(0.2)
    raise Failure("no accessible application of process %d appeared" % pid)


def main_window(app):
    """The program's main window: the application's child that holds
    START."""
    for window in children(app):
        if find(window, lambda a: role(a) == "push button" and a.name == "START"):
            return window
    raise Failure("no window with START among %s" %
                  [(role(w), w.name) for w in children(app)])


def button(window, caption):
    found = find(window, lambda a: role(a) == "push button" and a.name == caption)
    check(found is not None, "no push button %r" % caption)
    return found


def action_names(accessible):
    action = accessible.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def press(accessible):
    """Presses a button by its press action, as a screen reader does."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, "%r has no press action: %s" % (accessible.name, names))
    action.doAction(names.index("Press"))


def alert(app, seconds=30):
    """The application's alert, once one is shown (within `seconds`)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for window in children(app):
            if role(window) == "alert":
                return window
        time.sleep(0.1)
    raise Failure("no alert appeared; windows: %s" %
                  [(role(w), w.name) for w in children(app)])


def alert_text(box):
    """The message of an alert: the text of its labels."""
    labels = []

    def collect(accessible):
        if role(accessible) == "label" and accessible.name:
            labels.append(accessible.name)
        for child in children(accessible):
            collect(child)

    collect(box)
    return "\n".join(labels)


def wait_until_gone(app, box, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not any(role(w) == "alert" for w in children(app)):
            return
        time.sleep(0.1)
    raise Failure("the alert did not close")


class NameWatch:
    """Records the name changes AT-SPI announces for `window`: each as the
    time it arrived and the name the window had then (the signal itself
    names only the object)."""

    def __init__(self, window):
        self.window = window
        self.path = window.path
        self.changes = []
        self._listener = self._on_event
        pyatspi.Registry.registerEventListener(
            self._listener, "object:property-change:accessible-name")

    def _on_event(self, event):
        try:
            if event.source.path != self.path:
                return
            name = event.any_data if isinstance(event.any_data, str) else event.source.name
        except Exception:
            return
        self.changes.append((time.monotonic(), name))

    def run_until(self, done, seconds):
        """Dispatches AT-SPI events until `done(self)` holds or `seconds`
        have passed; returns whether it held."""
        deadline = time.monotonic() + seconds
        held = [False]

        def poll():
            if done(self):
                held[0] = True
                pyatspi.Registry.stop()
                return False
            if time.monotonic() >= deadline:
                pyatspi.Registry.stop()
                return False
            return True

        GLib.timeout_add(20, poll)
        pyatspi.Registry.start()
        return held[0]

    def settled(self, seconds):
        """True once no name change has come for `seconds`."""
        last = self.changes[-1][0] if self.changes else None
        return last is not None and time.monotonic() - last >= seconds

    def close(self):
        pyatspi.Registry.deregisterEventListener(
            self._listener, "object:property-change:accessible-name")


def check_paced(changes, interval_s, what):
    """Names announced at most once an interval (a little slack for the
    bus), each a number not below the one before."""
    numbers = []
    for at, name in changes:
        check(name.isdigit(), "%s: name %r is not a number" % (what, name))
        numbers.append(int(name))
    check(numbers == sorted(numbers), "%s: names out of order: %s" % (what, numbers))
    # The bus may deliver two signals back to back that were sent an
    # interval apart; over any 30 changes the pace holds.
    window = 30
    for i in range(len(changes) - window):
        span = changes[i + window][0] - changes[i][0]
        check(span >= window * interval_s * 0.8,
              "%s: %d name changes in %.3f s" % (what, window, span))
