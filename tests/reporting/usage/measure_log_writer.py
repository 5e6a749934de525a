#!/usr/bin/env python3
"""Writes a measure log for the usage-event tests and the benchmark.

    measure_log_writer.py OUT SEED SIZE

A pseudo-random log of about SIZE bytes (seeded, so the same arguments give
the same bytes): report, finish, start and end records of a few applications
whose paths end in the name after "/", "\\" or "," in mixed letter case,
other applications whose paths only end in the same letters, names holding
commas, LF CR and bare LF breaks, and damaged lines (lengths that announce
more bytes than follow, numbers that are not numbers, a record cut short
and merged with the next, an over-long line, a time of 0).
"""
import random
import sys

APPS = [b"editor", b"Editor", b"EDITOR", b"viewer"]
PATHS = [b"/usr/bin/", b"C:\\Tools\\", b"", b"/opt/x,y/", b"/usr/bin/my"]


def app_record(rng, mark, t):
    app = rng.choice(APPS)
    path = rng.choice(PATHS) + app
    name = rng.choice([b"", b"1.0", b"a,b", app])
    instance = rng.randint(0, 3)
    start = rng.choice([100, 200, 300])
    return b"%s %d,%d,%d,%d,%s,%d,%s" % (mark, t, instance, start, len(name), name, len(path), path)


def damaged(rng, t):
    kind = rng.randint(0, 5)
    if kind == 0:
        return b"S %d,0,100,40,editor,9,/bin/editor" % t          # name longer than the record
    if kind == 1:
        return b"E %d,x,100,0,,11,/bin/editor" % t                 # a number that is not one
    if kind == 2:
        return b"S %d,0,100,0,,11,/bin/edi" % t + b"E %d,1,100,0,,11,/bin/editor" % t  # cut, merged
    if kind == 3:
        return b"S 0,0,100,0,,11,/bin/editor"                      # time 0
    if kind == 4:
        return b"S %d,0,100,0,,%d,%s/editor" % (t, 4101, b"p" * 4094)  # over-long line
    return b"S %d,0,100,0,,99,/bin/editor" % t                     # path shorter than announced


def main():
    out, seed, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    t = 1_700_000_000
    report = 1
    parts = []
    written = 0
    while written < size:
        t += rng.randint(0, 40)
        roll = rng.random()
        if roll < 0.08:
            line = b"> %d,%d" % (t, report)
            report += 1
        elif roll < 0.10:
            line = b"F %d,0" % t
        elif roll < 0.15:
            line = damaged(rng, t)
        else:
            line = app_record(rng, rng.choice([b"S", b"S", b"E"]), t)
        brk = b"\r\n" if rng.random() < 0.9 else rng.choice([b"\n", b"\n\r"])
        parts.append(line + brk)
        written += len(line) + len(brk)
    with open(out, "wb") as f:
        f.write(b"".join(parts))


if __name__ == "__main__":
    main()
