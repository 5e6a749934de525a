#!/usr/bin/env python3
"""Prints the "Content" text of a file carried in a UI message, made with
Python's base64: each 48 bytes of the file become one line of 64 Base64
characters (standard alphabet), the rest of the file (possibly nothing) one
last line with its "=" padding; each line is followed by a line feed. Reads
the file's bytes from standard input."""
import base64
import sys

data = sys.stdin.buffer.read()
full = len(data) // 48 * 48
pieces = [data[i:i + 48] for i in range(0, full, 48)] + [data[full:]]
sys.stdout.write("".join(base64.b64encode(piece).decode("ascii") + "\n" for piece in pieces))
