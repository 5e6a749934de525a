"""Decodes stored notation records with struct, independently of the agent.

Reads one record per line on standard input as hexadecimal (104 bytes) and
prints its fields in decimal separated by spaces: flags, range start, range
end, parent offset, id, dates true, false, changed, analysed, report
sequence, the zero word, then the action-state block: flag word, state code,
UI error code, try and run counters, current script line, try start, stop
line, last state change, distribution start and run-at time; and 1 when
every reserved byte is zero (else 0).
"""
import struct
import sys

HEAD = struct.Struct(">IIIIQIIIIII")
BLOCK = struct.Struct(">HBBHHH6sqH6sqqq")

for line in sys.stdin.read().split("\n"):
    if not line:
        continue
    record = bytes.fromhex(line)
    assert len(record) == 104, len(record)
    head = HEAD.unpack_from(record, 0)
    block = BLOCK.unpack_from(record, 48)
    fields = list(head)
    fields += [block[0], block[1], block[2], block[3], block[4], block[5], block[7], block[8],
               block[10], block[11], block[12]]
    fields.append(1 if block[6] == b"\0" * 6 and block[9] == b"\0" * 6 else 0)
    print(" ".join(str(f) for f in fields))
