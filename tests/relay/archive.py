"""Site archives: the "##SC001" compressed container, its file records and
the difference instructions that rebuild a file from its older version.

Container: "##SC001" and a 0x00, the CRC-32/BZIP2 of the plain data as 4
big-endian bytes, then one zlib stream (none for empty data).
Record: "_", name length (1 byte; 0 ends the archive), name, date length
(1 byte, not 0), date text, data length (4 bytes little-endian), data.
Difference entry: named "__dif_" + the file's name; its data is a stream of
instructions, each an opcode byte whose high four bits say insert (0x10),
skip (0x20) or copy (0x40) and whose low four bits give the operand's
width (1 to 4 bytes, little-endian, at most 0x7FFFFFFF); insert is followed
by operand bytes of data.
"""
import struct
import zlib

SIGNATURE = b"##SC001\x00"
INSERT, SKIP, COPY = 0x10, 0x20, 0x40
MAX_OPERAND = 0x7FFFFFFF
DIFF_PREFIX = "__dif_"


def _reverse_bits(value, width):
    return int(format(value, "0%db" % width)[::-1], 2)


_REFLECTED = bytes(_reverse_bits(b, 8) for b in range(256))


def crc32_bzip2(data):
    # CRC-32/BZIP2 is zlib's reflected CRC-32 over reflected bytes, reflected back.
    return _reverse_bits(zlib.crc32(data.translate(_REFLECTED)), 32)


def container(plain):
    body = zlib.compress(plain) if plain else b""
    return SIGNATURE + struct.pack(">I", crc32_bzip2(plain)) + body


def uncontainer(data):
    if not data.startswith(SIGNATURE):
        raise ValueError("not a compressed container")
    return zlib.decompress(data[12:]) if len(data) > 12 else b""


def record(name, date, data):
    name_bytes = name.encode("latin-1")
    date_bytes = date.encode("ascii")
    if not 0 < len(name_bytes) < 256 or not 0 < len(date_bytes) < 256:
        raise ValueError("name and date must be 1 to 255 bytes")
    return (b"_" + bytes([len(name_bytes)]) + name_bytes + bytes([len(date_bytes)]) + date_bytes +
            struct.pack("<I", len(data)) + data)


def end_record():
    return b"_\x00"


def archive(entries):
    """The container of the records of (name, date, data) and the end record."""
    return container(b"".join(record(*entry) for entry in entries) + end_record())


def instruction(kind, operand, data=b""):
    width = 1
    while operand >= 1 << (8 * width):
        width += 1
    if operand > MAX_OPERAND:
        raise ValueError("operand too large")
    return bytes([kind | width]) + operand.to_bytes(width, "little") + data


def diff_instructions(old, new):
    """Instructions that make new from old: copy the common prefix, insert
    the changed middle, skip what old had there and copy the common suffix."""
    prefix = 0
    limit = min(len(old), len(new))
    while prefix < limit and old[prefix] == new[prefix]:
        prefix += 1
    suffix = 0
    while suffix < limit - prefix and old[-1 - suffix] == new[-1 - suffix]:
        suffix += 1
    out = b""
    if prefix:
        out += instruction(COPY, prefix)
    middle = new[prefix:len(new) - suffix]
    if middle:
        out += instruction(INSERT, len(middle), middle)
    skipped = len(old) - prefix - suffix
    if suffix:
        if skipped:
            out += instruction(SKIP, skipped)
        out += instruction(COPY, suffix)
    return out


def apply_instructions(old, stream):
    """The file the instructions make from old (the reference reader)."""
    out = bytearray()
    position = 0
    i = 0
    while i < len(stream):
        opcode = stream[i]
        width = opcode & 0x0F
        kind = opcode & 0xF0
        if not 1 <= width <= 4 or kind not in (INSERT, SKIP, COPY) or i + 1 + width > len(stream):
            raise ValueError("bad instruction at %d" % i)
        operand = int.from_bytes(stream[i + 1:i + 1 + width], "little")
        if operand > MAX_OPERAND:
            raise ValueError("operand too large at %d" % i)
        i += 1 + width
        if kind == INSERT:
            if i + operand > len(stream):
                raise ValueError("insert past the end")
            out += stream[i:i + operand]
            i += operand
        elif kind == SKIP:
            position += operand
        else:
            if position + operand > len(old):
                raise ValueError("copy past the end of the current file")
            out += old[position:position + operand]
            position += operand
    return bytes(out)


def read_records(plain):
    """(name, date, data) of every record up to the end record."""
    entries = []
    i = 0
    while True:
        if plain[i:i + 1] != b"_":
            raise ValueError("bad marker at %d" % i)
        length = plain[i + 1]
        if length == 0:
            return entries
        name = plain[i + 2:i + 2 + length].decode("latin-1")
        i += 2 + length
        date_length = plain[i]
        date = plain[i + 1:i + 1 + date_length].decode("ascii")
        i += 1 + date_length
        (size,) = struct.unpack("<I", plain[i:i + 4])
        entries.append((name, date, plain[i + 4:i + 4 + size]))
        i += 4 + size
