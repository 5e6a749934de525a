"""Text form, CRC and SHA-1 of many-part versions, computed independently.

Reads one version per line on standard input, its parts in decimal
separated by spaces (an empty line is the version without parts), and
prints for each "text|crc|sha1": the parts joined by ',' without trailing
zero parts, the CRC-32/BZIP2 (in eight hexadecimal digits) of the parts
without trailing zeros as 4-byte little-endian fields, and the SHA-1 of the
text in hexadecimal.
"""
import hashlib
import struct
import sys
import zlib


def reverse_bits(value, width):
    return int(format(value, "0%db" % width)[::-1], 2)


def crc32_bzip2(data):
    # CRC-32/BZIP2 is CRC-32 without the reflections: reflect every input
    # byte and the result of the reflected CRC-32 zlib computes.
    reflected = bytes(reverse_bits(b, 8) for b in data)
    return reverse_bits(zlib.crc32(reflected), 32)


for line in sys.stdin.read().split("\n")[:-1]:
    parts = [int(p) for p in line.split()]
    while parts and parts[-1] == 0:
        parts.pop()
    text = ",".join(str(p) for p in parts)
    crc = crc32_bzip2(b"".join(struct.pack("<I", p) for p in parts)) if parts else 0
    print("%s|%08x|%s" % (text, crc, hashlib.sha1(text.encode("ascii")).hexdigest()))
