#!/usr/bin/env python3
"""Splits request targets, one a line on standard input, with the standard
library: prints per line the path, then each query field as " name=value"
(urllib.parse.parse_qsl, blanks kept)."""
import sys
import urllib.parse

for line in sys.stdin:
    target = line.rstrip("\n")
    parts = urllib.parse.urlsplit(target)
    fields = urllib.parse.parse_qsl(parts.query, keep_blank_values=True)
    print(parts.path + "".join(" %s=%s" % field for field in fields))
