#!/usr/bin/env python3
"""Reference reader of the measure log: the usage events of one application.

    measure_events.py LOG APP REWIND_OFFSET REWIND_SECONDS REFRESH_SECONDS

Reads the log as the agent's usage queries do, driven as the process table
drives them with no instance of the application running now, and prints one
event a line: type, time, process start time (microseconds since 1970),
name and path, separated by tabs. Written from the description of the log's
records and of the usage stream, independently of the agent's code.
"""
import sys

US = 1_000_000
READ_BUFFER = 4096      # the readers' line buffer; longer lines come in pieces
U32 = 0xFFFFFFFF
MAX_SECONDS = (2**63 - 1) // US  # the latest whole second a time value holds


def lines(data, offset):
    """(start, end, text, has_break) for each line from offset on.

    A break is CR LF, LF CR, CR or LF. A line longer than the reader's buffer
    arrives in pieces, none of which is a whole record."""
    pos = offset
    n = len(data)
    while pos < n:
        end = pos
        while end < n and data[end] not in (0x0D, 0x0A):
            end += 1
        text = data[pos:end]
        brk = 0
        if end < n:
            brk = 1
            if end + 1 < n and data[end + 1] in (0x0D, 0x0A) and data[end + 1] != data[end]:
                brk = 2
        whole = brk > 0 and len(text) <= READ_BUFFER
        yield pos, end + brk, text, whole
        pos = end + brk


def split(text):
    """(kind, seconds, fields) of a record, or None for a line readers skip."""
    if len(text) < 2:
        return None
    mark = text[:2]
    if mark == b"F ":
        return ("F", 0, b"")
    if mark not in (b"> ", b"S ", b"E "):
        return None
    comma = text.find(b",", 2)
    if comma < 0:
        return None
    digits = text[2:comma]
    if not digits or not digits.isdigit() or int(digits) == 0 or int(digits) > MAX_SECONDS:
        return None
    return (chr(mark[0]), int(digits), text[comma + 1:])


def parse_record(rec, app):
    """(instance, start seconds, name, path) of an application record of app."""
    if not app or len(rec) <= len(app):
        return None
    if rec[-len(app):].lower() != app.lower():
        return None
    if rec[-len(app) - 1:-len(app)] not in (b"/", b"\\", b","):
        return None
    pos = 0

    def number():
        nonlocal pos
        while pos < len(rec):
            comma = rec.find(b",", pos)
            if comma < 0:
                return None
            field = rec[pos:comma]
            pos = comma + 1
            if field and field.isdigit() and int(field) <= U32:
                return int(field)
        return None

    instance = number()
    if instance is None:
        return None
    start = number()
    if start is None:
        return None
    name_length = number()
    if name_length is None or name_length >= len(rec) - pos:
        return None
    name = rec[pos:pos + name_length]
    pos += name_length
    if rec[pos:pos + 1] != b",":
        return None
    pos += 1
    path_length = number()
    if path_length is None or path_length != len(rec) - pos:
        return None
    path = rec[pos:]
    if len(path) < len(app):
        return None
    return instance, start, name, path


class Identity:
    def __init__(self, path, name, start, count):
        self.path, self.name, self.start, self.count = path, name, start, count

    def same(self, path, name, start):
        return self.start == start and self.path.lower() == path.lower() and self.name.lower() == name.lower()


class Stream:
    def __init__(self, time):
        self.offset = 0
        self.counts = []                 # newest first
        self.queue = None                # index into counts, or None
        self.given = 0
        self.queued_type = 0
        self.queued_time = time
        self.end_time = time
        self.flushed = False
        self.done = False
        self.wanted = True
        self.start_pending = False
        self.end_pending = False

    def find(self, path, name, start):
        for identity in self.counts:
            if identity.same(path, name, start):
                return identity
        return None

    def add(self, path, name, start, count):
        if not self.find(path, name, start):
            self.counts.insert(0, Identity(path, name, start, count))

    def update(self, kind, path, name, start):
        identity = self.find(path, name, start)
        if kind == 1:
            if identity is None:
                identity = Identity(path, name, start, 1)
                self.counts.insert(0, identity)
            else:
                identity.count += 1
            return identity
        if identity is None or identity.count == 0:
            return None
        identity.count -= 1
        return identity

    def zero(self):
        for identity in self.counts:
            identity.count = 0
        self.queue = None
        self.given = 0

    def queue_counts(self, kind, time):
        self.queue = 0 if self.counts else None
        self.given = 0
        self.queued_type = kind
        self.queued_time = time

    def empty_range(self, first, last):
        self.zero()
        self.queued_time = first
        self.start_pending = True
        self.end_time = last
        self.end_pending = True

    def initial(self, time):
        self.queue_counts(1, time)
        self.start_pending = True

    def flush(self, time):
        self.end_time = time
        self.end_pending = True
        self.queue_counts(2, time)


def queued(stream):
    if stream.start_pending:
        stream.start_pending = False
        return (0, stream.queued_time, 0, b"", b"")
    while stream.queue is not None:
        identity = stream.counts[stream.queue]
        if stream.given < identity.count:
            stream.given += 1
            return (stream.queued_type, stream.queued_time, identity.start, identity.name, identity.path)
        following = stream.queue + 1
        stream.queue = following if following < len(stream.counts) else None
        stream.given = 0
        if stream.queue is None and stream.queued_type == 2:
            stream.zero()
    if stream.end_pending:
        stream.end_pending = False
        stream.wanted = True
        return (3, stream.end_time, 0, b"", b"")
    return None


class Log:
    def __init__(self, data, rewind_offset):
        self.data = data
        self.rewind = rewind_offset

    def establish(self, starting, counts_stream, app):
        """(read to the end, offset out, first, last)."""
        first = last = 0
        offset_out = 0
        start = self.rewind + starting
        if len(self.data) < start:
            return True, offset_out, first, last
        matched = False
        for _, end, text, whole in lines(self.data, start):
            if not whole:
                continue
            record = split(text)
            if record is None:
                continue
            kind, seconds, fields = record
            if kind == "F":
                if not matched:
                    offset_out = end - self.rewind
                return False, offset_out, first, last
            time = seconds * US
            if first == 0:
                first = time
            last = time
            if kind == ">":
                continue
            parsed = parse_record(fields, app)
            if parsed is None:
                continue
            matched = True
            instance, start_seconds, name, path = parsed
            counts_stream.add(path, name, start_seconds * US, instance)
        return True, offset_out, first, last

    def find(self, stream, app):
        event = queued(stream)
        if event:
            return event
        if stream.flushed:
            return None
        start = self.rewind + stream.offset
        if len(self.data) < start:
            return None
        for _, end, text, whole in lines(self.data, start):
            stream.offset = end - self.rewind
            if not whole:
                continue
            record = split(text)
            if record is None:
                continue
            kind, seconds, fields = record
            if kind == "F":
                stream.flush(stream.end_time)
                event = queued(stream)
                if event:
                    return event
                continue
            time = seconds * US
            stream.end_time = time
            if kind == ">":
                continue
            parsed = parse_record(fields, app)
            if parsed is None:
                continue
            _, start_seconds, name, path = parsed
            event_type = 1 if kind == "S" else 2
            identity = stream.update(event_type, path, name, start_seconds * US)
            if identity is None:
                continue
            stream.queued_time = time
            return (event_type, time, identity.start, identity.name, identity.path)
        stream.offset = len(self.data) - self.rewind
        return None


def events(data, app, rewind_offset, rewind_time, refresh):
    log = Log(data, rewind_offset)
    if rewind_time == 0:
        rewind_time = refresh
    stream = Stream(rewind_time)
    out = []
    while True:
        event = table_find(log, stream, app, rewind_time, refresh)
        if event is None:
            return out
        out.append(event)


def table_find(log, stream, app, rewind_time, refresh):
    """The process table's driving of one step of the stream."""
    if stream.wanted and not stream.done:
        stream.wanted = False
        ended, offset, first, last = log.establish(stream.offset, stream, app)
        if not ended and offset > 0:
            stream.empty_range(first, last)
            stream.offset = offset
            return log.find(stream, app)
        if ended:
            stream.done = True
            first = max(first, rewind_time)
            stream.end_time = refresh
        stream.initial(first)
    event = log.find(stream, app)
    if event:
        return event
    if stream.flushed:
        return None
    stream.flushed = True
    stream.flush(refresh)
    return log.find(stream, app)


def main():
    path, app, rewind_offset, rewind_seconds, refresh_seconds = sys.argv[1:6]
    with open(path, "rb") as f:
        data = f.read()
    result = events(data, app.encode("latin-1"), int(rewind_offset), int(rewind_seconds) * US,
                    int(refresh_seconds) * US)
    out = sys.stdout.buffer
    for kind, time, start, name, path_ in result:
        out.write(b"%d\t%d\t%d\t%s\t%s\n" % (kind, time, start, name, path_))


if __name__ == "__main__":
    main()
