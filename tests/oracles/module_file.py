#!/usr/bin/env python3
"""Builds an inspector module file with Python's email, base64 and zlib
packages, as an independent peer of the module stager.

  module_file.py NAMEHEX ENCODING LINELENGTH [digest|twice] < library > module

The library bytes (standard input) are put in a compressed container
("##SC001", a zero byte, the big-endian CRC-32, a zlib stream); that is
base64-encoded in lines of LINELENGTH characters (0: one line) and, when
ENCODING is "quoted-printable", quoted-printable encoded instead; the text
becomes the body of an application/x-kestle-module message with the
"module-name" NAMEHEX (hexadecimal, "-" for no field) and the
"content-transfer-encoding" ENCODING. With "digest" the message is the
second part of a multipart/digest behind a text/plain note; with "twice" a
second module message follows it in the digest, named "second.so" and
holding the library reversed. The message is
put in a compressed container of its own and written to standard output.
"""
import base64
import email.generator
import email.message
import email.policy
import io
import quopri
import sys
import zlib


def container(data):
    return b"##SC001\0" + zlib.crc32(data).to_bytes(4, "big") + zlib.compress(data)


def module_message(name, encoding, line_length, library):
    inner = container(library)
    if encoding == "quoted-printable":
        body = quopri.encodestring(inner).decode("latin-1")
    else:
        text = base64.b64encode(inner).decode("ascii")
        step = line_length or len(text) or 1
        body = "\r\n".join(text[i:i + step] for i in range(0, len(text), step)) + "\r\n"
    message = email.message.Message()
    message["Content-Type"] = "application/x-kestle-module"
    if name is not None:
        message["Module-Name"] = name.decode("latin-1")
    message["Content-Transfer-Encoding"] = encoding
    message.set_payload(body)
    return message


def flatten(message):
    out = io.BytesIO()
    email.generator.BytesGenerator(out, policy=email.policy.compat32.clone(linesep="\r\n")).flatten(message)
    return out.getvalue()


def main():
    name = None if sys.argv[1] == "-" else bytes.fromhex(sys.argv[1])
    library = sys.stdin.buffer.read()
    message = module_message(name, sys.argv[2], int(sys.argv[3]), library)
    if len(sys.argv) > 4 and sys.argv[4] in ("digest", "twice"):
        digest = email.message.Message()
        digest["Content-Type"] = 'multipart/digest; boundary="module-boundary"'
        note = email.message.Message()
        note["Content-Type"] = "text/plain"
        note.set_payload("the module follows\r\n")
        digest.attach(note)
        digest.attach(message)
        if sys.argv[4] == "twice":
            digest.attach(module_message(b"second.so", "base64", 76, library[::-1]))
        data = flatten(digest)
    else:
        data = flatten(message)
    sys.stdout.buffer.write(container(data))


main()
