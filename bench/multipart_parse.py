#!/usr/bin/env python3
"""The peer of MultipartBench: reads a message file, then times Python's
email.parser.BytesParser over its bytes in memory, walking every part and
taking its payload, and prints the seconds taken and the count of leaf parts."""
import sys
import time
from email.parser import BytesParser
from email import policy

data = open(sys.argv[1], "rb").read()
start = time.perf_counter()
message = BytesParser(policy=policy.compat32).parsebytes(data)
leaves = 0
size = 0
for part in message.walk():
    if part.is_multipart():
        continue
    leaves += 1
    size += len(part.get_payload(decode=False))
elapsed = time.perf_counter() - start
print("%.6f %d %d" % (elapsed, leaves, size))
