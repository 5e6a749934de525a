"""Writes the expected 128-byte action record for the inspectors.

Arguments: the fill byte of the bytes nobody writes (hex, e.g. "aa"), then
fields as "offset:format:value", the format one of struct's little-endian
codes (B, H, I, Q, q). Prints the record in hexadecimal on one line.
"""
import struct
import sys

record = bytearray(bytes.fromhex(sys.argv[1]) * 128)
for field in sys.argv[2:]:
    offset, code, value = field.split(":")
    packed = struct.pack("<" + code, int(value, 0))
    at = int(offset)
    record[at:at + len(packed)] = packed
print(record.hex())
