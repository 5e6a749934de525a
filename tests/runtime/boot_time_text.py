#!/usr/bin/env python3
"""The C library's ctime text, as Python's time module gives it, of each
  boot_time_text.py SECONDS...
argument (seconds since 1970), one line each, in the zone of TZ."""
import sys
import time

for seconds in sys.argv[1:]:
    print(time.ctime(int(seconds)))
