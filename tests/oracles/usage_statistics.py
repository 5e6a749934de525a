# Decodes an application-usage statistics file: 40 bytes, big-endian:
# version (u32), runs (u32), first start, last start, last seen (signed
# 64-bit microseconds since 1970) and total running time (signed 64-bit
# microseconds). Prints the six numbers on one line, or "bad length N".
import struct
import sys

data = open(sys.argv[1], "rb").read()
if len(data) != 40:
    print("bad length %d" % len(data))
else:
    print(" ".join(str(v) for v in struct.unpack(">IIqqqq", data)))
