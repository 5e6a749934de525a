#!/usr/bin/env python3
"""The agent's archive stream, read and written from its byte layout, the
independent peer of ArchiveWriter and ReadArchive.

Record: "_", N (1 byte: the name's length plus 1; 0 ends the stream), the
name and one zero byte, D (1 byte, not 0), D bytes of time text (an RFC 822
date-time), L (4 bytes little-endian), L bytes of content. End mark: "_" 0.
With --container the stream is wrapped in the "##SC001" compressed
container of the test relay's archive module.

  archive_stream.py read [--container]   stream on standard input -> one line
      per record: name hex, tab, time text, tab, the time in seconds since
      1970 read by email.utils ("-" when it cannot be read), tab, content
      hex ("-" for none); exit status 1 for a malformed stream
  archive_stream.py write [--container]  lines as read prints them (the
      seconds are not looked at) -> the stream
"""
import email.utils
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "relay"))
import archive  # noqa: E402

MARK = b"_"
END_MARK = b"_\x00"


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def seconds(time_text):
    try:
        return str(int(email.utils.parsedate_to_datetime(time_text.decode("latin-1")).timestamp()))
    except (TypeError, ValueError, IndexError):
        return "-"


def read_stream(stream):
    """(name, time text, content) of every record before the end mark."""
    entries = []
    i = 0

    def take(count):
        nonlocal i
        if i + count > len(stream):
            raise ValueError("the stream ends inside a record at %d" % i)
        part = stream[i:i + count]
        i += count
        return part

    while True:
        if take(1) != MARK:
            raise ValueError("no record mark at %d" % (i - 1))
        n = take(1)[0]
        if n == 0:
            if i != len(stream):
                raise ValueError("bytes after the end mark")
            return entries
        name = take(n)
        if name[-1] != 0:
            raise ValueError("name without its zero byte at %d" % i)
        d = take(1)[0]
        if d == 0:
            raise ValueError("empty time text at %d" % i)
        time_text = take(d)
        (length,) = struct.unpack("<I", take(4))
        entries.append((name[:-1], time_text, take(length)))


def write_stream(entries):
    out = bytearray()
    for name, time_text, content in entries:
        if not 0 < len(name) + 1 < 256 or not 0 < len(time_text) < 256:
            raise ValueError("name or time text out of bounds")
        out += MARK + bytes([len(name) + 1]) + name + b"\x00"
        out += bytes([len(time_text)]) + time_text + struct.pack("<I", len(content)) + content
    return bytes(out + END_MARK)


def main():
    mode = sys.argv[1]
    container = "--container" in sys.argv[2:]
    if mode == "read":
        data = sys.stdin.buffer.read()
        try:
            entries = read_stream(archive.uncontainer(data) if container else data)
        except ValueError as error:
            sys.exit(str(error))
        for name, time_text, content in entries:
            print("\t".join([name.hex() or "-", time_text.decode("latin-1"), seconds(time_text),
                             content.hex() or "-"]))
    elif mode == "write":
        entries = []
        for line in sys.stdin.read().splitlines():
            fields = line.split("\t")
            entries.append((unhex(fields[0]), fields[1].encode("latin-1"), unhex(fields[3])))
        stream = write_stream(entries)
        sys.stdout.buffer.write(archive.container(stream) if container else stream)
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
