#!/usr/bin/env python3
"""Independent answers for the configuration file format.

Texts are hexadecimal ("-" for the empty text).

  ini_format.py dump   stdin: "S <section>" and "K <name> <value>" lines, keys
                       following their section; prints the file the writer
                       must produce, as one line of hexadecimal.
  ini_format.py read F reads the file F with configparser (strict=False, no
                       interpolation) and prints "S <section>" and
                       "K <name> <value>" lines, the values unescaped here.
"""
import configparser
import re
import sys


def unhex(field):
    return b"" if field == "-" else bytes.fromhex(field)


def tohex(data):
    return data.hex() if data else "-"


def escape(value):
    if not value:
        return b'""'
    if value == b"''":
        # Escaped, so that it does not read back as the empty value.
        return b"%27%27"
    out = bytearray()
    for b in value:
        if 0x21 <= b <= 0x7F and b not in (0x25, 0x22):
            out.append(b)
        else:
            out += b"%%%02X" % b
    return bytes(out)


def unescape(text):
    if text in (b'""', b"''"):
        return b""
    return re.sub(rb"%([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), text)


def dump():
    sections = []
    for line in sys.stdin.read().splitlines():
        fields = line.split(" ")
        if fields[0] == "S":
            sections.append((unhex(fields[1]), []))
        elif fields[0] == "K":
            sections[-1][1].append((unhex(fields[1]), unhex(fields[2])))
    out = b""
    for name, keys in sections:
        if not keys:
            continue
        out += b"\n[" + name + b"]\n"
        for key, value in keys:
            out += b"%-30s = %s\n" % (key, escape(value))
    out += b"\n"
    print(out.hex())


def read(path):
    parser = configparser.ConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="latin-1")
    for section in parser.sections():
        print("S", tohex(section.encode("latin-1")))
        for key, value in parser.items(section, raw=True):
            print("K", tohex(key.encode("latin-1")), tohex(unescape(value.encode("latin-1"))))


if __name__ == "__main__":
    if sys.argv[1] == "dump":
        dump()
    else:
        read(sys.argv[2])
