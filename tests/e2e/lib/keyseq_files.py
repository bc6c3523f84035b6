"""The sequence files a run over a key file must leave, worked out from the
ordering rule on its own, for the end-to-end tests."""

import os


def key_values(key_file):
    """Lines 1 to 256 of the key file, each already in "%d" form (the
    tests' key files are)."""
    with open(key_file, "rb") as f:
        lines = f.read().replace(b"\r\n", b"\n").split(b"\n")
    return lines[:256]


def expected_file(values, n):
    start, step = n % 16, 2 * (n // 256) + 1
    return b"".join(values[(start + k * step) % 256] + b"\r\n" for k in range(256))


def sequence_files(folder):
    """The numbers of the sequence files in `folder`, in order."""
    numbers = []
    for name in os.listdir(folder):
        stem, dot, extension = name.partition(".")
        if extension == "TXT" and stem.isdigit():
            numbers.append(int(stem))
    return sorted(numbers)


def check_files(folder, values, last):
    """Files 0.TXT to `last`.TXT, each exactly as expected, and no other.
    Returns a complaint, or None."""
    numbers = sequence_files(folder)
    if numbers != list(range(last + 1)):
        return "sequence files %s, not 0 to %d" % (
            numbers[:3] + ["..."] + numbers[-3:] if len(numbers) > 6 else numbers, last)
    for n in range(last + 1):
        with open(os.path.join(folder, "%d.TXT" % n), "rb") as f:
            if f.read() != expected_file(values, n):
                return "%d.TXT is not as expected" % n
    return None
