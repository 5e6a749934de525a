"""Writes a site's certificate set file ("CertStore.dat"): the DER of the
PEM certificates given, as the elements of one [1] IMPLICIT SET OF, in the
DER order a SET OF requires.

usage: cert_store.py OUT CERT.pem...
"""
import ssl
import sys


def der_length(length):
    if length < 0x80:
        return bytes([length])
    octets = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(octets)]) + octets


def main():
    out, pems = sys.argv[1], sys.argv[2:]
    elements = []
    for path in pems:
        with open(path, encoding="ascii") as source:
            elements.append(ssl.PEM_cert_to_DER_cert(source.read()))
    body = b"".join(sorted(elements))
    with open(out, "wb") as target:
        target.write(b"\xa1" + der_length(len(body)) + body)


main()
