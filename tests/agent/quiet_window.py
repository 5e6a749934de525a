# The quiet window's start and end, in seconds since the epoch, as the civil
# calendar of Python's datetime sees them: for each input line
# "now offset hour minute seconds" (a moment, a zone offset east of UTC in
# seconds, the start time and the length), the start of that local day's
# window and its end, cut at the next local midnight.
import sys
from datetime import datetime, timedelta, timezone

for line in sys.stdin:
    now, offset, hour, minute, length = (int(field) for field in line.split())
    zone = timezone(timedelta(seconds=offset))
    local = datetime.fromtimestamp(now, zone)
    midnight = local.replace(hour=0, minute=0, second=0, microsecond=0)
    start = midnight.replace(hour=hour, minute=minute)
    end = min(start + timedelta(seconds=length), midnight + timedelta(days=1))
    print(int(start.timestamp()), int(end.timestamp()))
