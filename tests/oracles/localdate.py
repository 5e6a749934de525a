"""Local mail-header dates of moments. Usage: localdate.py SECONDS...

Prints one line per argument: the moment (seconds since 1970 UTC) as local
time in the zone the TZ environment variable names, written as
"Thu, 05 Mar 2009 13:59:36 -0500".
"""
import sys
import time

for argument in sys.argv[1:]:
    print(time.strftime("%a, %d %b %Y %H:%M:%S %z", time.localtime(int(argument))))
