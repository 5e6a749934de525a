#!/usr/bin/env python3
"""DNS replies through dnspython, the independent reader and writer of the
relay-list tests. Reads one request a line, answers one line each:

  parse HEX   -> "FLAGS QD AN NS AR" then " | " and one "TYPE OWNER DATA"
                 per record of every section, in order, joined by " | "
                 (SRV: priority weight port target; A: address;
                 TXT: the data's bytes as hex)
  build LIST  -> the hex of a response (flags 0x8000) whose answer section
                 holds the records of LIST, "TYPE,OWNER,TTL,DATA;..." with
                 DATA as for parse (TXT as hex), written with name
                 compression; "-" for no records
"""
import sys

try:
    import dns.message
except ImportError:  # the Debian package of a non-Debian python3
    sys.path.append("/usr/lib/python3/dist-packages")
    import dns.message
import dns.rdata
import dns.rdataclass
import dns.rdatatype
import dns.rrset
import dns.rdtypes.ANY.TXT


def describe(rrset):
    out = []
    for rdata in rrset:
        kind = dns.rdatatype.to_text(rrset.rdtype)
        owner = rrset.name.to_text()
        if rrset.rdtype == dns.rdatatype.SRV:
            data = "%d %d %d %s" % (rdata.priority, rdata.weight, rdata.port, rdata.target.to_text())
        elif rrset.rdtype == dns.rdatatype.A:
            data = rdata.address
        elif rrset.rdtype == dns.rdatatype.TXT:
            data = "".join(bytes([len(s)]).hex() + s.hex() for s in rdata.strings)
        else:
            data = rdata.to_text()
        out.append("%s %s %d %s" % (kind, owner, rrset.ttl, data))
    return out


def parse(hex_text):
    message = dns.message.from_wire(bytes.fromhex(hex_text))
    counts = [len(message.question)] + [sum(len(r) for r in s) for s in
                                         (message.answer, message.authority, message.additional)]
    records = []
    for section in (message.answer, message.authority, message.additional):
        for rrset in section:
            records.extend(describe(rrset))
    return " | ".join(["%04x %d %d %d %d" % (message.flags, *counts)] + records)


def build(records):
    message = dns.message.Message(id=0)
    message.flags = 0x8000
    if records != "-":
        for item in records.split(";"):
            kind, owner, ttl, data = item.split(",", 3)
            rdtype = dns.rdatatype.from_text(kind)
            if rdtype == dns.rdatatype.TXT:
                raw = bytes.fromhex(data)
                strings = []
                while raw:
                    strings.append(raw[1:1 + raw[0]])
                    raw = raw[1 + raw[0]:]
                rdata = dns.rdtypes.ANY.TXT.TXT(dns.rdataclass.IN, rdtype, strings)
            else:
                rdata = dns.rdata.from_text(dns.rdataclass.IN, rdtype, data)
            rrset = message.find_rrset(message.answer, dns.name.from_text(owner), dns.rdataclass.IN, rdtype,
                                       create=True)
            rrset.add(rdata, int(ttl))
    return message.to_wire().hex()


def main():
    for line in sys.stdin:
        op, _, argument = line.strip().partition(" ")
        try:
            print(parse(argument) if op == "parse" else build(argument))
        except Exception as error:  # the answer line says what dnspython refused
            print("error %s" % type(error).__name__)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
