"""The action-state block of a notation record (bytes 48-103), big-endian,
by struct alone.

decode: reads records (104 bytes as hexadecimal, one a line) on standard
input and prints, for each, the block's fields in decimal separated by
spaces: flag word, state code, UI error code, try counter, run counter,
current script line, try start, stop line, last state change, distribution
start, run-at time, then 1 when both gaps are zero (else 0).

encode: reads lines of those eleven fields and prints, for each, a record
as hexadecimal: bytes 0-47 a record head with range 0 to 1 (and every other
head field 0), bytes 48-103 the block with zero gaps.
"""
import struct
import sys

HEAD = struct.Struct(">IIIIQIIIIII")
BLOCK = struct.Struct(">HBBHHH6sqH6sqqq")
GAP = b"\0" * 6
assert HEAD.size == 48 and BLOCK.size == 56


def decode(line):
    record = bytes.fromhex(line)
    assert len(record) == 104, len(record)
    (flags, code, ui, tries, runs, line_no, gap1, try_start, stop, gap2, changed, distribution,
     run_at) = BLOCK.unpack_from(record, 48)
    fields = [flags, code, ui, tries, runs, line_no, try_start, stop, changed, distribution, run_at]
    fields.append(1 if gap1 == GAP and gap2 == GAP else 0)
    return " ".join(str(f) for f in fields)


def encode(line):
    flags, code, ui, tries, runs, line_no, try_start, stop, changed, distribution, run_at = (
        int(f) for f in line.split())
    head = HEAD.pack(0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0)
    block = BLOCK.pack(flags, code, ui, tries, runs, line_no, GAP, try_start, stop, GAP, changed,
                       distribution, run_at)
    return (head + block).hex()


def main():
    mode = {"decode": decode, "encode": encode}[sys.argv[1]]
    for line in sys.stdin.read().split("\n"):
        if line:
            print(mode(line))


main()
