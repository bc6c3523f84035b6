"""The sequence files a run over a key file must leave, for the end-to-end
tests: how they are named, and whether a folder holds them as expected."""

import os
import subprocess


def expected_files(key_file):
    """The 32768 sequence files a run over `key_file` must leave, from the
    program that holds the rule (KEYSEQ_EXPECTED_FILES, the build's
    tests/support/keyseq_expected_files); its lines must be in "%d" form,
    as the tests' key files are."""
    program = os.environ.get("KEYSEQ_EXPECTED_FILES")
    if not program:
        raise SystemExit("KEYSEQ_EXPECTED_FILES names no program "
                         "(the build's tests/support/keyseq_expected_files)")
    lines = subprocess.run([program, key_file], check=True,
                           stdout=subprocess.PIPE).stdout.split(b"\r\n")
    return [b"".join(line + b"\r\n" for line in lines[n * 256:(n + 1) * 256])
            for n in range(32768)]


def sequence_files(folder):
    """The numbers of the sequence files in `folder`, in order."""
    numbers = []
    for name in os.listdir(folder):
        stem, dot, extension = name.partition(".")
        if extension == "TXT" and stem.isdigit():
            numbers.append(int(stem))
    return sorted(numbers)


def check_files(folder, expected, last):
    """Files 0.TXT to `last`.TXT, each exactly as expected, and no other.
    Returns a complaint, or None."""
    numbers = sequence_files(folder)
    if numbers != list(range(last + 1)):
        return "sequence files %s, not 0 to %d" % (
            numbers[:3] + ["..."] + numbers[-3:] if len(numbers) > 6 else numbers, last)
    for n in range(last + 1):
        with open(os.path.join(folder, "%d.TXT" % n), "rb") as f:
            if f.read() != expected[n]:
                return "%d.TXT is not as expected" % n
    return None
