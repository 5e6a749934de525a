#!/usr/bin/env python3
"""The peer of ActionItemsBench: reads a content file and the byte ranges of
its action items ("start end" per line), then times Python's
email.parser.BytesParser over every item in memory: the item's message and
parts are parsed, the subject and the content types are taken, and the
header fields of the action part are read. Prints the seconds taken, the
count of items and the count of action header fields seen."""
import sys
import time
from email.parser import BytesParser
from email import policy

data = open(sys.argv[1], "rb").read()
ranges = [tuple(int(x) for x in line.split()) for line in open(sys.argv[2])]
start = time.perf_counter()
parser = BytesParser(policy=policy.compat32)
fields = 0
for begin, end in ranges:
    message = parser.parsebytes(data[begin:end])
    subject = message.get("subject")
    for part in message.walk():
        if part.get_content_type() == "application/x-tavrel-itclient-action":
            fields += len(part.items())
            part.get_payload(decode=False)
elapsed = time.perf_counter() - start
print("%.6f %d %d" % (elapsed, len(ranges), fields))
