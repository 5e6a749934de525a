# CRC-32/BZIP2 of a file (polynomial 0x04C11DB7, not reflected, initial and
# final value 0xFFFFFFFF), printed in decimal; an oracle independent of the
# table-driven code under test.
import sys

POLY = 0x04C11DB7
crc = 0xFFFFFFFF
with open(sys.argv[1], "rb") as f:
    for b in f.read():
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ POLY) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
print(crc ^ 0xFFFFFFFF)
