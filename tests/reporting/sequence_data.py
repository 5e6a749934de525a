"""Reads or writes a "ReportSequenceData" file with the struct module.

read FILE: prints "count=<n>" and one "key=sequence" line per entry that the
file holds whole, in file order; "header=<text>" first.
write FILE COUNT KEY=SEQ ...: writes the header record, COUNT (which may
differ from the entries given) and the entries as given.
"""
import struct
import sys

HEADER = b"ReportSequenceList\0"

if sys.argv[1] == "read":
    data = open(sys.argv[2], "rb").read()
    mark, length, close = struct.unpack(">cIc", data[:6])
    assert mark == b"[" and close == b"]", (mark, close)
    print("header=%s" % data[6:6 + length].rstrip(b"\0").decode())
    at = 6 + length
    (count,) = struct.unpack(">I", data[at:at + 4])
    print("count=%d" % count)
    at += 4
    while at + 12 <= len(data):
        key, sequence = struct.unpack(">QI", data[at:at + 12])
        print("%d=%d" % (key, sequence))
        at += 12
    print("size=%d" % len(data))
else:
    out = struct.pack(">cIc", b"[", len(HEADER), b"]") + HEADER + struct.pack(">I", int(sys.argv[3]))
    for pair in sys.argv[4:]:
        key, sequence = pair.split("=")
        out += struct.pack(">QI", int(key), int(sequence))
    open(sys.argv[2], "wb").write(out)
