#!/usr/bin/env python3
"""Independent answers for encoders, checksums and text codecs.

Each input line is an operation and its operand, bytes in hexadecimal ("-"
for none); each output line is the answer:
  hex DATA       -> the lower-case hexadecimal text of DATA
  base64 DATA    -> the RFC 4648 Base64 text of DATA ("-" when empty)
  crc DATA       -> CRC-32/BZIP2 of DATA, 8 hex digits, computed bit by bit
  zcrc DATA      -> zlib's (reflected) CRC-32 of DATA, 8 hex digits
  utf8 DATA      -> the code points of DATA decoded strictly as UTF-8,
                    hex numbers joined by ",", or "error"
  points CPS     -> the UTF-8 encoding of the code points CPS (hex numbers
                    joined by ","), or "error"
  latin1 DATA    -> the UTF-8 encoding of DATA read as ISO 8859-1
  ascii DATA     -> DATA itself when it is US-ASCII, else "error"
"""
import base64
import sys
import zlib


def unhex(field):
    return b"" if field == "-" else bytes.fromhex(field)


def tohex(data):
    return data.hex() if data else "-"


def crc32_bzip2(data):
    register = 0xFFFFFFFF
    for byte in data:
        register ^= byte << 24
        for _ in range(8):
            if register & 0x80000000:
                register = ((register << 1) ^ 0x04C11DB7) & 0xFFFFFFFF
            else:
                register = (register << 1) & 0xFFFFFFFF
    return register ^ 0xFFFFFFFF


def answer(op, operand):
    if op == "points":
        points = [] if operand == "-" else [int(p, 16) for p in operand.split(",")]
        try:
            return tohex("".join(chr(p) for p in points).encode("utf-8"))
        except (UnicodeEncodeError, ValueError):
            return "error"
    data = unhex(operand)
    if op == "hex":
        return tohex(data)
    if op == "base64":
        return base64.b64encode(data).decode("ascii") or "-"
    if op == "crc":
        return "%08x" % crc32_bzip2(data)
    if op == "zcrc":
        return "%08x" % zlib.crc32(data)
    if op == "utf8":
        try:
            return ",".join("%x" % ord(c) for c in data.decode("utf-8")) or "-"
        except UnicodeDecodeError:
            return "error"
    if op == "latin1":
        return tohex(data.decode("latin-1").encode("utf-8"))
    if op == "ascii":
        try:
            return tohex(data.decode("ascii").encode("ascii"))
        except UnicodeDecodeError:
            return "error"
    raise SystemExit("unknown operation " + op)


for line in sys.stdin:
    fields = line.split()
    if fields:
        print(answer(fields[0], fields[1] if len(fields) > 1 else "-"))
