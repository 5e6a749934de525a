#!/usr/bin/env python3
"""Independent line splitter: for each input line (hex bytes, maybe empty),
prints the events a line maker reports, merged per line:
S<start> T<hex text> B<begin>-<end> ... E<end>, positions from 0.
A break is CR LF, LF CR, CR or LF, matched leftmost first."""
import re
import sys

BREAK = re.compile(rb'\r\n|\n\r|\r|\n')

for line in sys.stdin.read().split('\n'):
    if line == '.':
        break
    data = bytes.fromhex(line)
    events = ['S0']
    at = 0
    for m in BREAK.finditer(data):
        if m.start() > at:
            events.append('T' + data[at:m.start()].hex())
        events.append('B%d-%d' % (m.start(), m.end()))
        at = m.end()
    if at < len(data):
        events.append('T' + data[at:].hex())
    events.append('E%d' % len(data))
    print(' '.join(events))
