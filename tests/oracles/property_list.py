"""The property list file of the property manager, with struct, independently
of the agent: counted texts ("[", a big-endian u32 length + 1, "]", the
text, a zero byte) and big-endian u32 fields.

  property_list.py write FILE      reads JSON on standard input:
      {"form": 1 or 2, "base": seconds,
       "records": [[key text, last, definition, sequence], ...]}
      and writes FILE (form 1 has no sequence fields).
  property_list.py read FILE       prints "form base" and then one line
      "key last definition sequence" per record (sequence 0 in form 1).
"""
import json
import struct
import sys


def counted(text):
    data = text.encode()
    return b"[" + struct.pack(">I", len(data) + 1) + b"]" + data + b"\0"


def write(path, spec):
    out = counted("PropertyListStart-%d" % spec["form"]) + struct.pack(">I", spec["base"])
    for key, last, definition, sequence in spec["records"]:
        out += counted(key) + struct.pack(">II", last, definition)
        if spec["form"] == 2:
            out += struct.pack(">I", sequence)
    out += counted("PropertyListEnd")
    with open(path, "wb") as f:
        f.write(out)


def read(path):
    data = open(path, "rb").read()
    at = 0

    def text():
        nonlocal at
        assert data[at:at + 1] == b"[" and data[at + 5:at + 6] == b"]"
        (n,) = struct.unpack(">I", data[at + 1:at + 5])
        value = data[at + 6:at + 6 + n - 1].decode()
        assert data[at + 6 + n - 1] == 0
        at += 6 + n
        return value

    def u32():
        nonlocal at
        (value,) = struct.unpack(">I", data[at:at + 4])
        at += 4
        return value

    start = text()
    form = {"PropertyListStart-1": 1, "PropertyListStart-2": 2}[start]
    lines = ["%d %d" % (form, u32())]
    while True:
        key = text()
        if key == "PropertyListEnd":
            break
        last, definition = u32(), u32()
        sequence = u32() if form == 2 else 0
        lines.append("%s %d %d %d" % (key, last, definition, sequence))
    assert at == len(data), "bytes after the end record"
    print("\n".join(lines))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], json.load(sys.stdin))
    else:
        read(sys.argv[2])
