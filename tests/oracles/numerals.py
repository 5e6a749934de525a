"""Independent oracle for integer digit texts.

Reads lines from standard input and answers each with one line:
  digits VALUE BASE MINDIGITS   the digits of the integer VALUE in BASE (2 to 36),
                                lower-case letters, padded with '0' to at least
                                MINDIGITS digits, '-' in front when negative
  decimal TEXT                  the integer value of a decimal TEXT (arbitrary size)
"""
import string
import sys

DIGITS = string.digits + string.ascii_lowercase


def digits(value, base, min_digits):
    magnitude = abs(value)
    out = ""
    while True:
        out = DIGITS[magnitude % base] + out
        magnitude //= base
        if magnitude == 0:
            break
    out = out.rjust(min_digits, "0")
    return ("-" if value < 0 else "") + out


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "digits":
        print(digits(int(words[1]), int(words[2]), int(words[3])))
    elif words[0] == "decimal":
        print(int(words[1], 10))
    else:
        raise SystemExit("unknown request: " + line)
