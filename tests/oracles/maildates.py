"""Mail-style date texts and their reading by Python's email.utils.

Usage: maildates.py COUNT SEED

Prints COUNT lines "text|year month day hour minute second offset", where
the text is a random date in the forms both readers share (four- or
three-digit years, two-digit hours, numeric or named zones, optional weekday
and seconds, any letter case, extra spaces) and the numbers are what
email.utils.parsedate_tz makes of it.
"""
import datetime
import email.utils
import random
import sys

MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"]
DAYS = ["mon", "tue", "wed", "thu", "fri", "sat", "sun"]  # datetime.weekday() order
ZONES = ["UT", "GMT", "EST", "EDT", "CST", "CDT", "MST", "MDT", "PST", "PDT"]


def random_case(rng, word):
    return "".join(c.upper() if rng.random() < 0.5 else c for c in word)


def space(rng):
    return " " * rng.choice([1, 1, 1, 2, 3])


def make_text(rng):
    year = rng.randint(100, 9999)
    ordinal = rng.randint(datetime.date(year, 1, 1).toordinal(), datetime.date(year, 12, 31).toordinal())
    date = datetime.date.fromordinal(ordinal)
    parts = []
    if rng.random() < 0.6:
        parts.append(random_case(rng, DAYS[date.weekday()]) + "," + rng.choice(["", " "]))
    day = str(date.day) if rng.random() < 0.5 else "%02d" % date.day
    parts.append(day + space(rng) + random_case(rng, MONTHS[date.month - 1]) + space(rng) + str(year))
    clock = "%02d:%02d" % (rng.randint(0, 23), rng.randint(0, 59))
    if rng.random() < 0.7:
        clock += ":%02d" % rng.randint(0, 59)
    parts.append(space(rng) + clock + space(rng))
    if rng.random() < 0.5:
        parts.append(random_case(rng, rng.choice(ZONES)))
    else:
        hours, minutes = rng.randint(0, 14), rng.choice([0, 15, 30, 45])
        sign = rng.choice("+-")
        if hours == 0 and minutes == 0:
            sign = "+"  # Python reads -0000 as "no zone"
        parts.append("%s%02d%02d" % (sign, hours, minutes))
    return "".join(parts)


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(count):
        text = make_text(rng)
        parsed = email.utils.parsedate_tz(text)
        if parsed is None:
            raise SystemExit("Python cannot read " + repr(text))
        year, month, day, hour, minute, second = parsed[:6]
        print("%s|%d %d %d %d %d %d %d" % (text, year, month, day, hour, minute, second, parsed[9]))


main()
