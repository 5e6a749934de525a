"""Sends the listener's datagrams, built field by field with struct.

usage: udp_send.py PORT [--from ADDR] [--to ADDR] SPEC...
SPEC, one datagram each (integers decimal, MACs as 12 hex digits):
  ziv10:ID:COMMAND:ARGUMENT
  ziv11:ID:COMMAND:ARGUMENT1:ARGUMENT2
  ziv12:ID:SLOTS:SUBNET:PREFIX:MAC,MAC,...   (the MAC count is the list's)
  wol:MAC[:PASSWORD]                         (another agent's magic packet)
  empty                                      (zero bytes)
  big:LENGTH                                 (LENGTH bytes of "ZIV10"...)
Each prefix "len=N/" (the innermost first) cuts the datagram to N bytes or pads it with zero bytes.
"""
import socket
import struct
import sys


def ip(text):
    return struct.unpack("!I", socket.inet_aton(text))[0]


def mac(text):
    return bytes.fromhex(text)


def build(spec):
    lengths = []
    while spec.startswith("len="):
        head, spec = spec.split("/", 1)
        lengths.append(int(head[4:]))
    kind, *fields = spec.split(":")
    if kind == "ziv10":
        data = b"ZIV10" + struct.pack("!III", *map(int, fields)) + b"DONE"
    elif kind == "ziv11":
        data = b"ZIV11" + struct.pack("!IIII", *map(int, fields)) + b"DONE"
    elif kind == "ziv12":
        ident, slots, subnet, prefix, macs = fields
        macs = [mac(m) for m in macs.split(",") if m]
        body = b"".join(macs).ljust(20 * 6, b"\0")
        data = (b"ZIV12" + struct.pack("!IIIBI", int(ident), int(slots), ip(subnet), int(prefix), len(macs))
                + body + b"DONE")
    elif kind == "wol":
        password = fields[1].encode() if len(fields) > 1 else b""
        data = b"ZIVWol" + b"\xff" * 6 + mac(fields[0]) * 16 + password + b"DONE"
    elif kind == "empty":
        data = b""
    elif kind == "big":
        data = (b"ZIV10" * 200)[: int(fields[0])]
    else:
        raise SystemExit("unknown datagram " + kind)
    for length in reversed(lengths):
        data = data[:length].ljust(length, b"\0")
    return data


def main(argv):
    source, target, rest = None, "127.0.0.1", []
    while argv:
        if argv[0] == "--from":
            source, argv = argv[1], argv[2:]
        elif argv[0] == "--to":
            target, argv = argv[1], argv[2:]
        else:
            rest, argv = rest + [argv[0]], argv[1:]
    port, argv = int(rest[0]), rest
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    if source:
        sender.bind((source, 0))
    for spec in argv[1:]:
        sender.sendto(build(spec), (target, port))


if __name__ == "__main__":
    main(sys.argv[1:])
