"""The mail-style dates of instants and the instants of dates, for the
engine's clock tests. Each argument is either "write:<seconds>:<offset>"
(seconds since 1970, zone offset in seconds east) and prints the date as
seen in that zone, or "read:<text>" and prints the seconds since 1970 of a
date text that names its zone."""
import datetime
import email.utils
import sys

for argument in sys.argv[1:]:
    kind, _, rest = argument.partition(":")
    if kind == "write":
        seconds, offset = rest.split(":")
        zone = datetime.timezone(datetime.timedelta(seconds=int(offset)))
        print(email.utils.format_datetime(datetime.datetime.fromtimestamp(int(seconds), zone)))
    else:
        print(int(email.utils.parsedate_to_datetime(rest).timestamp()))
