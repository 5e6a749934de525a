#!/usr/bin/env python3
"""Python's email package as the independent writer of deeply nested MIME
messages, for the nesting limit of the MIME readers.

  nested_mime.py KIND LEVELS [< library]
writes one message whose chain of open entities is LEVELS long (the
outermost message is level 1, the leaf at the bottom is level LEVELS), made
by email.generator.BytesGenerator with LF line breaks:
  mixed   each level above a text/plain leaf a multipart/mixed holding the next
  digest  each level above a text/plain leaf a multipart/digest holding the next
  rfc822  each level above a text/plain leaf a message/rfc822 holding the next
  module  as digest, the leaf an application/x-kestle-module message named
          "libSample.so" whose base64 body is the library (standard input)
          in a compressed container; the whole message in a container too,
          as a module file is downloaded
  nested_mime.py container < bytes
writes the bytes in a compressed container ("##SC001", a zero byte, the
big-endian CRC-32, a zlib stream).
Each multipart gets its own boundary "b<level>z", none a prefix of another
(the generator would otherwise draw random ones).
"""
import base64
import sys
import zlib
from email.generator import BytesGenerator
from email.message import Message
from email.mime.message import MIMEMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.policy import default
from io import BytesIO


def container(data):
    return b"##SC001\0" + zlib.crc32(data).to_bytes(4, "big") + zlib.compress(data)


def module_message(library):
    message = Message()
    message["Content-Type"] = "application/x-kestle-module"
    message["Module-Name"] = "libSample.so"
    message["Content-Transfer-Encoding"] = "base64"
    message.set_payload(base64.encodebytes(container(library)).decode("ascii"))
    return message


def nested(kind, levels, leaf):
    entity = leaf
    for level in range(levels - 1, 0, -1):
        if kind == "rfc822":
            entity = MIMEMessage(entity)
            continue
        outer = MIMEMultipart("digest" if kind == "module" else kind, boundary="b%dz" % level)
        outer.attach(entity)
        entity = outer
    return entity


def main():
    if sys.argv[1] == "container":
        sys.stdout.buffer.write(container(sys.stdin.buffer.read()))
        return
    kind, levels = sys.argv[1], int(sys.argv[2])
    # The generator and the message objects recurse once per level.
    sys.setrecursionlimit(max(1000, levels * 20))
    leaf = module_message(sys.stdin.buffer.read()) if kind == "module" else MIMEText("leaf\n", "plain")
    out = BytesIO()
    BytesGenerator(out, policy=default.clone(linesep="\n")).flatten(nested(kind, levels, leaf))
    data = out.getvalue()
    sys.stdout.buffer.write(container(data) if kind == "module" else data)


if __name__ == "__main__":
    main()
