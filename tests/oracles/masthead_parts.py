#!/usr/bin/env python3
"""Python's email package as the independent peer of the masthead part
locator: where each body part of a signed masthead lies in the file.

Argument: the masthead file. The file is parsed by email.parser.BytesParser
(compat32 keeps every payload's bytes and line ends as they are); the
masthead proper is the signed wrapper's first part, unwrapped again while it
is multipart/signed. For each leaf part of the masthead proper (a
multipart/signed part counts by its first part), in file order, one line:
  CONTENT-TYPE CONTENT-ID FIRST END
with "-" for a missing Content-ID, where FIRST and END are the byte offsets
of the part's raw payload in the file, found by searching the payload's
bytes from the end of the previous part (payloads must not be empty).
"""
import email.parser
import email.policy
import sys


def payload_bytes(part):
    payload = part.get_payload(decode=False)
    return payload.encode("latin-1", "surrogateescape") if isinstance(payload, str) else b""


def header_bytes(part):
    # The part's header as written (names and values, in order).
    return [(k.encode("latin-1", "surrogateescape"), v) for k, v in part.items()]


def main():
    data = open(sys.argv[1], "rb").read()
    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(data)
    proper = message.get_payload(0)
    while proper.get_content_type() == "multipart/signed":
        proper = proper.get_payload(0)
    position = 0
    for part in proper.get_payload():
        while part.get_content_type() == "multipart/signed":
            part = part.get_payload(0)
        body = payload_bytes(part)
        cid = part.get("Content-ID", "-").strip() or "-"
        # Skip past this part's own header: its last field value is there.
        last_value = None
        for _, value in header_bytes(part):
            last_value = value
        if last_value is not None:
            position = data.index(last_value.encode("latin-1", "surrogateescape"), position)
        first = data.index(body, position)
        end = first + len(body)
        print(part.get_content_type(), cid, first, end)
        position = end


if __name__ == "__main__":
    main()
