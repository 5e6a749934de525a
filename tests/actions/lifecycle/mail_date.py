"""Prints each argument (seconds since 1970) as a mail-style UTC date."""
import datetime
import email.utils
import sys

for seconds in sys.argv[1:]:
    moment = datetime.datetime.fromtimestamp(int(seconds), datetime.timezone.utc)
    print(email.utils.format_datetime(moment))
