"""Percent-coding oracle over Python's urllib.parse.

  percent.py quote SAFEHEX   each stdin line is the hex of a byte string; prints
                             the hex of its quoted form, escapes in lower case,
                             with the bytes of SAFEHEX kept as they are
  percent.py unquote         each stdin line is the hex of a byte string; prints
                             the hex of unquote_to_bytes of it
"""
import sys
from urllib.parse import quote_from_bytes, unquote_to_bytes


def quote_lower(data: bytes, safe: str) -> bytes:
    # One byte at a time, so a kept '%' followed by digits is not mistaken
    # for an escape when the escapes are lowered.
    pieces = []
    for b in data:
        q = quote_from_bytes(bytes([b]), safe=safe)
        pieces.append(q if len(q) == 1 else q.lower())
    return "".join(pieces).encode("latin-1")


def main() -> None:
    mode = sys.argv[1]
    safe = bytes.fromhex(sys.argv[2]).decode("latin-1") if mode == "quote" else ""
    for line in sys.stdin:
        data = bytes.fromhex(line.strip())
        result = quote_lower(data, safe) if mode == "quote" else unquote_to_bytes(data)
        print(result.hex())


if __name__ == "__main__":
    main()
