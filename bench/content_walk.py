#!/usr/bin/env python3
"""The peer of ContentIndexBench: reads content files (".zkm") named on the
command line, then times Python's email package parsing each one from its
bytes in memory and walking its messages in pre-order with the content
index's container rules (multipart/digest, message/rfc822 and the first
part of multipart/signed are walked, everything else is a leaf), taking
each message's "x-kestle-id" and its parent's number. Prints the seconds
taken and the count of messages."""
import email
import sys
import time
from email import policy

CONTAINERS = ("multipart/digest", "message/rfc822", "multipart/signed")

files = [open(name, "rb").read() for name in sys.argv[1:]]
start = time.perf_counter()
count = 0
for data in files:
    records = []
    stack = [(email.message_from_bytes(data, policy=policy.compat32), -1)]
    while stack:
        message, parent = stack.pop()
        index = len(records)
        records.append((message.get("x-kestle-id"), parent))
        kind = message.get_content_type()
        if kind not in CONTAINERS:
            continue
        payload = message.get_payload()
        if not isinstance(payload, list):
            continue
        if kind == "multipart/signed":
            payload = payload[:1]
        for child in reversed(payload):
            stack.append((child, index))
    count += len(records)
elapsed = time.perf_counter() - start
print("%.6f %d" % (elapsed, count))
