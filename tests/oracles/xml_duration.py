"""Independent oracle for the xs:duration subset of the agent's XML texts.

Reads lines from standard input and answers each with one line:
  write MICROSECONDS   the duration text of a signed count of microseconds:
                       "PT0S" for 0, else [-]P[nD][T[nH][nM][n[.dddddd]S]]
                       with zero parts left out and six fraction digits
  read TEXT            "ok MICROSECONDS", or the failure: "syntax",
                       "overflow" (a number above 2**32 - 1, or a total
                       outside a signed 64-bit count) or "precision" (more
                       than six fraction digits). TEXT "-" stands for the
                       empty text.
The reader's grammar is one regular expression. A reader going from left
to right meets a number too large for 32 bits at its digit: that is an
overflow when the text up to that digit can still become a valid duration,
whatever follows; the fraction length is judged at the "S".
"""
import datetime
import re
import sys

GRAMMAR = re.compile(r"^(-?)P(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)(?:\.(\d+))?S)?)?$")
UNITS = [86400 * 10**6, 3600 * 10**6, 60 * 10**6, 10**6]


def write(value):
    if value == 0:
        return "PT0S"
    delta = datetime.timedelta(microseconds=abs(value))
    hours, rest = divmod(delta.seconds, 3600)
    minutes, seconds = divmod(rest, 60)
    text = ("-" if value < 0 else "") + "P"
    if delta.days:
        text += "%dD" % delta.days
    if not (hours or minutes or seconds or delta.microseconds):
        return text
    text += "T"
    if hours:
        text += "%dH" % hours
    if minutes:
        text += "%dM" % minutes
    if seconds or delta.microseconds:
        text += "%d" % seconds
        if delta.microseconds:
            text += ".%06d" % delta.microseconds
        text += "S"
    return text


COMPLETIONS = ["", "D", "H", "M", "S", "1S", "1D", "P1D", ".1S", "T1S", "DT1S"]


def valid_form(text):
    match = GRAMMAR.match(text)
    if not match:
        return False
    days, hours, minutes, seconds = match.group(2, 3, 4, 5)
    if "T" in text:
        return hours is not None or minutes is not None or seconds is not None
    return days is not None


def viable(prefix):
    return any(valid_form(prefix + completion) for completion in COMPLETIONS)


def first_overflow(text):
    for run in re.finditer(r"\d+", text):
        value = 0
        for at in range(run.start(), run.end()):
            value = value * 10 + int(text[at])
            if value > 2**32 - 1:
                return at
    return None


def read(text):
    at = first_overflow(text)
    if at is not None and viable(text[: at + 1]):
        return "overflow"
    if not valid_form(text):
        return "syntax"
    sign, days, hours, minutes, seconds, fraction = GRAMMAR.match(text).groups()
    numbers = [days, hours, minutes, seconds, fraction]
    if fraction is not None and len(fraction) > 6:
        return "precision"
    total = sum(int(n or 0) * unit for n, unit in zip(numbers, UNITS))
    if fraction is not None:
        total += int(fraction) * 10 ** (6 - len(fraction))
    if sign:
        total = -total
    if not -(2**63) <= total <= 2**63 - 1:
        return "overflow"
    return "ok %d" % total


for line in sys.stdin:
    words = line.rstrip("\n").split(" ", 1)
    if words[0] == "write":
        print(write(int(words[1])))
    elif words[0] == "read":
        print(read("" if words[1] == "-" else words[1]))
