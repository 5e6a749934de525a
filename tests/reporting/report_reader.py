"""Reads a report document as the server would, independently of the agent.

Usage: report_reader.py FILE [--container]
Prints one line per file-header field, "name=value", in file order, then
"date=<seconds since 1970>" from the "Date" field read by the mail date
parser, then "blocks=<n>" and "closed=<0|1>". Every line must end in CR LF
(exit 2 otherwise). With --container, FILE is a "##SC001" container: its
checksum slot is printed as "crc=<n>", the text inflated with zlib from
byte 12 is printed as "text=" with each CR LF as "|", and then read.
"""
import email.utils
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
if sys.argv[2:] == ["--container"]:
    container = data
    assert container[:8] == b"##SC001\0", container[:8]
    print("crc=%d" % struct.unpack(">I", container[8:12])[0])
    data = zlib.decompress(container[12:])
    sys.stdout.flush()
    sys.stdout.buffer.write(b"text=" + data.replace(b"\r\n", b"|") + b"\n")

if not data.endswith(b"\r\n") or data.replace(b"\r\n", b"").find(b"\n") >= 0 or data.replace(b"\r\n", b"").find(b"\r") >= 0:
    sys.exit(2)
lines = data[:-2].split(b"\r\n")
at = 0
while lines[at] != b"":
    name, value = lines[at].decode("latin-1").split(": ", 1)
    print("%s=%s" % (name, value))
    if name == "Date":
        print("date=%d" % int(email.utils.parsedate_to_datetime(value).timestamp()))
    at += 1
body = lines[at + 1:]
print("blocks=%d" % (body.count(b"===") - (1 if body and body[-1] == b"===" else 0)))
print("closed=%d" % (1 if body and body[-1] == b"===" else 0))
