"""The cases of wayland_e2e.sh: keyseq under Weston, driven through AT-SPI.

Usage: wayland_cases.py KEYSEQ KEY_FILE WORK_FOLDER CLOSE_FIFO [CASE...]
Runs the CASEs (case_CASE below), or every case in turn.
Prints PASS and exits 0, or prints what failed and exits 1.
"""

import os
import re
import shutil
import subprocess
import sys
import time

import atspi_window as a11y
import keyseq_files

TITLE_INTERVAL_MS = 1000 / 60

# A request of the client as WAYLAND_DEBUG logs it: "[time_ms]  -> ...".
REQUEST = re.compile(r"^\[\s*(\d+\.\d+)\]\s+-> (\S+?)@\d+\.(\w+)\((.*)\)$")


class Keyseq:
    """keyseq started in a fresh folder holding the key file."""

    def __init__(self, keyseq, key_file, work, name, close_fifo, wayland_debug=False):
        self.folder = os.path.join(work, name)
        os.makedirs(self.folder)
        shutil.copy(key_file, os.path.join(self.folder, "KEY.TXT"))
        self.log_path = os.path.join(work, name + ".log")
        self.close_fifo = close_fifo
        env = dict(os.environ)
        if wayland_debug:
            env["WAYLAND_DEBUG"] = "client"
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([keyseq], cwd=self.folder, env=env,
                                            stdout=log, stderr=subprocess.STDOUT)
        self.app = a11y.application(self.process.pid)
        self.window = a11y.main_window(self.app)

    def press(self, caption):
        a11y.press(a11y.button(self.window, caption))

    def title(self):
        return self.window.name

    def wait_title_above(self, n, seconds=120):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            title = self.title()
            if title.isdigit() and int(title) > n:
                return int(title)
        raise a11y.Failure("the title did not pass %d: %r" % (n, self.title()))

    def settled_title(self, seconds=5):
        """The title once it has not changed for `seconds`."""
        last, since = None, time.monotonic()
        deadline = since + 120
        while time.monotonic() < deadline:
            now = self.title()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return last
            time.sleep(0.05)
        raise a11y.Failure("the title did not settle")

    def close(self):
        """Asks the compositor to close the window, as its close box does."""
        with open(self.close_fifo, "w") as fifo:
            fifo.write("%d\n" % self.process.pid)

    def expect_exit(self, what, seconds=60):
        try:
            status = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise a11y.Failure("keyseq did not exit %s" % what)
        a11y.check(status == 0, "keyseq exited with status %d %s" % (status, what))

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def check_titles_in_protocol(log, last):
    """The titles the compositor received during a run: at the paced rate
    (the last one, at the run's end, at once), each followed by a new frame
    of the window before the next one (the title bar is drawn into the
    window's own buffer), the last one `last`."""
    titles = []  # (time_ms, title, committed_since)
    for line in log.splitlines():
        match = REQUEST.match(line)
        if not match:
            continue
        at, interface, request, arguments = match.groups()
        if interface == "xdg_toplevel" and request == "set_title":
            titles.append([float(at), arguments.strip('"'), False])
        elif interface == "wl_surface" and request == "commit" and titles:
            titles[-1][2] = True
    run = [t for t in titles if t[1].isdigit()]
    a11y.check(len(run) >= 2, "the compositor got %d titles of the run" % len(run))
    a11y.check(run[-1][1] == str(last), "the last title the compositor got is %r" % run[-1][1])
    for i, (before, after) in enumerate(zip(run, run[1:])):
        gap = after[0] - before[0]
        # The run's end shows its last title at once.
        a11y.check(gap >= TITLE_INTERVAL_MS - 0.5 or i == len(run) - 2,
                   "titles %s and %s reached the compositor %.2f ms apart"
                   % (before[1], after[1], gap))
        a11y.check(int(after[1]) > int(before[1]), "title %s after %s" % (after[1], before[1]))
    stale = [t[1] for t in run if not t[2]]
    a11y.check(not stale, "no new frame after the titles %s: the title bar stays stale"
               % stale[:5])
    return len(run), run[-1][0] - run[0][0]


def case_full_run(start, expected):
    print("--- the window, a full run, closing while idle")
    k = start("full", wayland_debug=True)
    a11y.check(a11y.role(k.window) == "frame", "role %r" % a11y.role(k.window))
    a11y.check(k.title() == "Form1", "title %r, not Form1" % k.title())
    # Weston draws no title bars, so keyseq keeps the buffers with which
    # Qt draws its own: damage of the title bar's strip alone.
    a11y.check(re.search(r"damage_buffer\(0, 0, 119, [1-9][0-9]?\)", k.log()),
               "Qt drew no title bar")
    k.press("START")
    last = k.settled_title()
    a11y.check(last == "32767", "title %r after a full run" % last)
    complaint = keyseq_files.check_files(k.folder, expected, 32767)
    a11y.check(complaint is None, "full run: %s" % complaint)
    count, span_ms = check_titles_in_protocol(k.log(), 32767)
    a11y.check("client buffer integration" not in k.log(),
               "Qt warned about the buffer default")
    k.close()
    k.expect_exit("when closed while idle")
    print("32768 files byte for byte as expected; %d titles over %.0f ms, "
          "each with a new frame" % (count, span_ms))


def case_late_stop(start, expected):
    print("--- STOP late in a run")
    k = start("late-stop")
    k.press("START")
    k.wait_title_above(24000)
    pressed = time.time()
    k.press("STOP")
    last = k.settled_title()
    a11y.check(last.isdigit() and int(last) < 32767, "title %r after STOP" % last)
    complaint = keyseq_files.check_files(k.folder, expected, int(last))
    a11y.check(complaint is None, "after STOP: %s" % complaint)
    written = os.stat(os.path.join(k.folder, last + ".TXT")).st_mtime
    a11y.check(written - pressed < 0.5,
               "the last file came %.3f s after STOP" % (written - pressed))
    k.close()
    k.expect_exit("when closed after STOP")
    print("stopped at file %s, %.3f s after STOP" % (last, written - pressed))


def case_close_during_run(start, expected):
    print("--- closing during a run")
    k = start("close-during-run")
    k.press("START")
    closed_at = k.wait_title_above(20)
    k.close()
    k.wait_title_above(closed_at + 20)
    a11y.check(k.process.poll() is None, "keyseq exited on the close during the run")
    k.press("STOP")
    k.expect_exit("after STOP")
    last = keyseq_files.sequence_files(k.folder)[-1]
    a11y.check(last > closed_at + 20, "last file %d, closed at %d" % (last, closed_at))
    complaint = keyseq_files.check_files(k.folder, expected, last)
    a11y.check(complaint is None, "close during run: %s" % complaint)
    print("closed at file %d, exited after file %d" % (closed_at, last))


def case_error_box(start, expected):
    print("--- the error box")
    k = start("error")
    with open(os.path.join(k.folder, "KEY.TXT"), "wb") as f:
        f.write(b"1\r\n2\r\n$G\r\n")
    k.press("START")
    box = a11y.alert(k.app)
    text = a11y.alert_text(box)
    # The key line stands in an isolate of its own (U+2068 ... U+2069).
    a11y.check("'\u2068$G\u2069' is not a valid integer value." in text,
               "the box says %r" % text)
    a11y.check(keyseq_files.sequence_files(k.folder) == [], "files written")
    a11y.press(a11y.button(box, "OK"))
    a11y.wait_until_gone(k.app, box)
    k.close()
    k.expect_exit("when closed after the error box")
    print("the box said %r" % text)


# The cases, each its own CTest entry wayland_e2e.NAME:
# tests/e2e/CMakeLists.txt reads their names from the case_NAME functions
# above, so they are listed only there.
CASES = {name[len("case_"):]: function for name, function in list(globals().items())
         if name.startswith("case_")}


def main():
    keyseq, key_file, work, close_fifo = sys.argv[1:5]
    names = sys.argv[5:] or list(CASES)
    unknown = [name for name in names if name not in CASES]
    if unknown:
        print("FAIL: no case %s in %s" % (", ".join(unknown), sys.argv[0]), file=sys.stderr)
        return 1
    expected = keyseq_files.expected_files(key_file)
    started = []

    def start(name, **options):
        instance = Keyseq(keyseq, key_file, work, name, close_fifo, **options)
        started.append(instance)
        return instance

    try:
        for name in names:
            CASES[name](start, expected)
    except a11y.Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        for instance in started:
            instance.kill()
        if started:
            print("keyseq's output (%s):" % started[-1].log_path, file=sys.stderr)
            print(started[-1].log()[-4000:], file=sys.stderr)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
