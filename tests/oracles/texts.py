#!/usr/bin/env python3
"""Independent answers for text splitting and comparison.

Each input line is an operation and its operands, texts in hexadecimal ("-"
for an empty text); each output line is the answer:
  split SEP MAX STRIP TEXT -> COUNT ITEM...   (items cut at SEP, at most MAX,
                                               stripped of space/tab/CR/LF when STRIP is 1)
  cmp A B      -> -1, 0 or 1: unsigned byte order, a proper prefix first
  casecmp A B  -> the same after ASCII letters are lowered
  nocase A B   -> the same over A+NUL and B+NUL after ASCII letters are raised
"""
import sys


def unhex(field):
    return b"" if field == "-" else bytes.fromhex(field)


def tohex(data):
    return data.hex() if data else "-"


def sign(a, b):
    return (a > b) - (a < b)


def answer(fields):
    op = fields[0]
    if op == "split":
        sep, most, strip, text = unhex(fields[1]), int(fields[2]), fields[3] == "1", unhex(fields[4])
        items = text.split(sep)[:most] if text and most else []
        if strip:
            items = [item.strip(b" \t\r\n") for item in items]
        return " ".join([str(len(items))] + [tohex(item) for item in items])
    a, b = unhex(fields[1]), unhex(fields[2])
    if op == "cmp":
        return str(sign(a, b))
    if op == "casecmp":
        return str(sign(a.lower(), b.lower()))
    if op == "nocase":
        return str(sign((a + b"\0").upper(), (b + b"\0").upper()))
    raise SystemExit("unknown operation " + op)


for line in sys.stdin:
    if line.strip():
        print(answer(line.split()))
