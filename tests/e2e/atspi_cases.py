"""The cases of atspi_e2e.sh: keyseq driven through AT-SPI alone.

Usage: atspi_cases.py KEYSEQ KEY_FILE WORK_FOLDER
Prints PASS and exits 0, or prints what failed and exits 1.
"""

import os
import shutil
import subprocess
import sys
import time

import atspi_window as a11y
import keyseq_files

TITLE_INTERVAL_S = 1 / 60


def start_keyseq(keyseq, folder, log):
    return subprocess.Popen([keyseq], cwd=folder, stdout=log, stderr=subprocess.STDOUT)


def main():
    keyseq, key_file, work = sys.argv[1:4]
    expected = keyseq_files.expected_files(key_file)
    folder = os.path.join(work, "run")
    os.makedirs(folder)
    shutil.copy(key_file, os.path.join(folder, "KEY.TXT"))
    log = open(os.path.join(work, "keyseq.log"), "wb")
    process = start_keyseq(keyseq, folder, log)
    try:
        print("--- the window as AT-SPI shows it")
        app = a11y.application(process.pid)
        window = a11y.main_window(app)
        a11y.check(a11y.role(window) == "frame", "the window's role is %r, not frame" %
                   a11y.role(window))
        a11y.check(window.name == "Form1", "the frame is named %r, not Form1" % window.name)
        for caption in ("START", "STOP"):
            button = a11y.button(window, caption)
            a11y.check("Press" in a11y.action_names(button),
                       "%s has no press action: %s" % (caption, a11y.action_names(button)))

        print("--- a full run started by START's action")
        watch = a11y.NameWatch(window)
        started = time.monotonic()
        a11y.press(a11y.button(window, "START"))
        a11y.check(watch.run_until(lambda w: w.settled(5), 600),
                   "the name did not settle; %d changes" % len(watch.changes))
        watch.close()
        a11y.check(window.name == "32767", "the frame is named %r after the run" % window.name)
        a11y.check(watch.changes and watch.changes[-1][1] == "32767",
                   "the last name announced is %r" % (watch.changes[-1:],))
        a11y.check_paced(watch.changes, TITLE_INTERVAL_S, "full run")
        run_s = watch.changes[-1][0] - started
        # Announced throughout the run, not only at its end.
        a11y.check(len(watch.changes) >= min(10, run_s / TITLE_INTERVAL_S / 4),
                   "%d name changes in a run of %.2f s" % (len(watch.changes), run_s))
        complaint = keyseq_files.check_files(folder, expected, 32767)
        a11y.check(complaint is None, "full run: %s" % complaint)
        print("%d name changes in %.2f s, 32768 files byte for byte as expected"
              % (len(watch.changes), run_s))

        print("--- the error box, read and closed through AT-SPI")
        with open(os.path.join(folder, "KEY.TXT"), "wb") as f:
            f.write(b"0\r\nseven\r\n")
        a11y.press(a11y.button(window, "START"))
        box = a11y.alert(app)
        text = a11y.alert_text(box)
        # The key line stands in an isolate of its own (U+2068 ... U+2069).
        a11y.check("'\u2068seven\u2069' is not a valid integer value." in text,
                   "the alert says %r" % text)
        a11y.check(box.name == "keyseq", "the alert is named %r" % box.name)
        a11y.press(a11y.button(box, "OK"))
        a11y.wait_until_gone(app, box)
        print("the alert said %r" % text)
    except a11y.Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        process.kill()
        process.wait()
        log.close()
        sys.stderr.write(open(os.path.join(work, "keyseq.log"), errors="replace").read())
        return 1
    process.terminate()
    process.wait()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
