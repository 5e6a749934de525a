"""Calendar oracle over Python's datetime (proleptic Gregorian, years 1-9999).

years: one line per year 0..9999: year, absolute day of January 1 (days since
       0000-01-01), weekday of January 1 (0 = Sunday), the twelve month lengths.
       Year 0 lies outside datetime's range; the 400-year cycle repeats the
       calendar exactly (146097 days, a whole number of weeks), so it is year
       400 moved back one cycle.
texts: reads lines "seconds offset" (seconds since 1970-01-01 UTC, zone offset
       in seconds, whole minutes) and writes the RFC 822 date-time of each
       moment in its zone, as email.utils formats it.
"""
import calendar
import datetime
import email.utils
import sys

DAYS_BEFORE_YEAR_1 = 366  # year 0 is a leap year
CYCLE_DAYS = 146097


def year_row(year):
    jan1 = datetime.date(year, 1, 1)
    absolute = jan1.toordinal() - 1 + DAYS_BEFORE_YEAR_1
    sunday_based = (jan1.weekday() + 1) % 7
    lengths = [calendar.monthrange(year, month)[1] for month in range(1, 13)]
    return absolute, sunday_based, lengths


def years():
    out = []
    absolute, weekday, lengths = year_row(400)
    out.append(" ".join(str(v) for v in [0, absolute - CYCLE_DAYS, weekday] + lengths))
    for year in range(1, 10000):
        absolute, weekday, lengths = year_row(year)
        out.append(" ".join(str(v) for v in [year, absolute, weekday] + lengths))
    sys.stdout.write("\n".join(out) + "\n")


def texts():
    epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
    for line in sys.stdin:
        seconds, offset = (int(v) for v in line.split())
        zone = datetime.timezone(datetime.timedelta(seconds=offset))
        moment = (epoch + datetime.timedelta(seconds=seconds)).astimezone(zone)
        print(email.utils.format_datetime(moment))


if __name__ == "__main__":
    {"years": years, "texts": texts}[sys.argv[1]]()
