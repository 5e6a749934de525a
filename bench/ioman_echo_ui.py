#!/usr/bin/python3
"""The notification program of the I/O manager benchmark: it reports ready,
and for every "ActionRequest" it reads it notes the moment it read it
(CLOCK_MONOTONIC nanoseconds, "id ns" lines in <folder>/stamps) and at once
answers "ActionTaken" for its id. Argument: the folder."""
import os
import re
import struct
import sys
import time


def send(body):
    data = struct.pack(">I", len(body)) + body
    while data:
        data = data[os.write(1, data):]


def read_exact(count):
    data = b""
    while len(data) < count:
        piece = os.read(0, count - len(data))
        if not piece:
            return None
        data += piece
    return data


def main():
    folder = sys.argv[1]
    stamps = open(os.path.join(folder, "stamps"), "a")
    send(b"<UIToClient><ReadyForData></ReadyForData></UIToClient>")
    while True:
        head = read_exact(4)
        if head is None:
            return
        (length,) = struct.unpack(">I", head)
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
