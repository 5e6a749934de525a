#!/usr/bin/python3
"""The notification program of the I/O manager benchmark: it reports ready,
and for every "ActionRequest" it reads it notes the moment it read it
(CLOCK_MONOTONIC nanoseconds, "id ns" lines in <folder>/stamps) and at once
answers "ActionTaken" for its id. Argument: the folder."""
import os
import re
import sys
import time

# The frames are those of the tests' stand-in program.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "uilink"))
from fake_ui import read_exact, send  # noqa: E402


def main():
    folder = sys.argv[1]
    stamps = open(os.path.join(folder, "stamps"), "a")
    send(b"<UIToClient><ReadyForData></ReadyForData></UIToClient>")
    while True:
        head = read_exact(4)
        if head is None:
            return
        length = int.from_bytes(head, "big")
        body = read_exact(length) if length else b""
        if body is None:
            return
        if b"<ActionRequest>" not in body:
            continue
        now = time.monotonic_ns()
        found = re.search(rb"<ActionRequest>.*?<ID>(\d+)</ID>", body, re.S)
        if not found:
            continue
        ident = found.group(1)
        send(b"<UIToClient><ActionTaken><ID>" + ident + b"</ID></ActionTaken></UIToClient>")
        stamps.write(f"{ident.decode()} {now}\n")
        stamps.flush()


if __name__ == "__main__":
    main()
