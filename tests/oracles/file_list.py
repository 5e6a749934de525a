#!/usr/bin/env python3
"""Site file lists written by Python's email package (its generator), the
independent writer the list readers are tested against.

Standard input: one JSON object
  {"headers": [[name, value], ...],          # outer header fields, in order
   "encoded": [[name, text, charset], ...],  # fields written through email.header.Header
   "type": "x-directory2",                   # the outer multipart subtype
   "parts": [{"type": "text/plain" or null,  # null: no Content-Type field
              "fields": [[name, value], ...],
              "after": "text after the entry's empty line" (optional)}]}
Standard output: the message as the generator writes it (LF line breaks, no
header folding).

With the arguments "container IN OUT" it writes IN into OUT as the
compressed container: "##SC001", a zero byte, the CRC-32/BZIP2 of the
text (4 bytes, big-endian) and the zlib stream.

With the argument "bench N" it writes a list of N entries in place of
reading standard input; with "parse FILE" it parses FILE with the email
parser, walks every entry part, reads each entry block as a message and
prints the seconds this took (the file read before the clock starts) and
the count of entries with the four required fields (the Python side of the
reading benchmark).
"""
import email
import email.generator
import email.header
import json
import sys
from email.message import Message
from email.mime.multipart import MIMEMultipart
from io import StringIO


def build(spec):
    outer = MIMEMultipart(spec.get("type", "x-directory2"))
    for name, value in spec.get("headers", []):
        outer[name] = value
    for name, text, charset in spec.get("encoded", []):
        outer[name] = email.header.Header(text, charset)
    for part_spec in spec.get("parts", []):
        part = Message()
        if part_spec.get("type"):
            part["Content-Type"] = part_spec["type"]
        body = "".join("%s: %s\n" % (name, value) for name, value in part_spec.get("fields", []))
        if "after" in part_spec:
            body += "\n" + part_spec["after"] + "\n"
        part.set_payload(body)
        outer.attach(part)
    out = StringIO()
    email.generator.Generator(out, mangle_from_=False, maxheaderlen=0).flatten(outer)
    return out.getvalue()


def bench_spec(count):
    parts = []
    for i in range(count):
        parts.append({"type": "text/plain", "fields": [
            ["type", "FILE"],
            ["url", "http://relay.example.com:52311/Uploads/site/file%06d.zkm" % i],
            ["name", "file%06d.zkm" % i],
            ["modified", "Mon, 15 Jan 2024 10:30:45 +0000"],
            ["size", str(1000 + i)],
            ["sha1", "%040x" % (i * 2654435761)],
            ["creation-versions", "1.%d" % (i % 7)],
            ["modification-versions", "2.%d" % (i % 7)],
        ]})
    return {"headers": [["version", "42"], ["source-versions", "2.6"],
                        ["fullsiteurl", "http://relay.example.com/site.zip"]],
            "parts": parts}


def parse(path):
    import time
    with open(path, "rb") as f:
        data = f.read()
    start = time.perf_counter()
    message = email.message_from_bytes(data)
    count = 0
    for part in message.walk():
        if part.get_content_type() != "text/plain":
            continue
        entry = email.message_from_string(part.get_payload())
        if entry.get("type") and entry.get("url") and entry.get("name") and entry.get("modified"):
            count += 1
    return time.perf_counter() - start, count


def crc32_bzip2(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc ^ 0xFFFFFFFF


def container(source, target):
    import struct
    import zlib
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as f:
        f.write(b"##SC001\0" + struct.pack(">I", crc32_bzip2(data)) + zlib.compress(data))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "container":
        container(sys.argv[2], sys.argv[3])
        return
    if len(sys.argv) >= 3 and sys.argv[1] == "bench":
        sys.stdout.write(build(bench_spec(int(sys.argv[2]))))
        return
    if len(sys.argv) >= 3 and sys.argv[1] == "parse":
        print("%.6f %d" % parse(sys.argv[2]))
        return
    sys.stdout.write(build(json.load(sys.stdin)))


if __name__ == "__main__":
    main()
