#!/usr/bin/env python3
"""Difference instructions applied by the test relay's reference reader
(tests/relay/archive.py), the independent peer of ApplyDiffInstructions.

Reads lines "<current file hex> <instruction stream hex>" ("-" for no
bytes) on standard input and prints for each the rebuilt file in
hexadecimal ("-" for none), or "error" when the stream is malformed or a
copy reaches past the current file.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "relay"))
import archive  # noqa: E402


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


for line in sys.stdin.read().splitlines():
    old, stream = line.split()
    try:
        out = archive.apply_instructions(unhex(old), unhex(stream))
        print(out.hex() or "-")
    except ValueError:
        print("error")
