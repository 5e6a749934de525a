"""The relay's upload service: POST /cgi-bin/quellport/postfile.exe with the
query "sha1=<name>&range=<first>,<last>,<total>" and the piece's bytes as the
body. The relay reassembles each file by its name: a piece that starts at or
before the bytes it holds is written at its place (a piece beyond them is
dropped, the relay cannot place it), and the answer tells what it now holds:

    x-ziv-upload-result: Success=<held>,<rate>,<limit>

The held prefix of each file is kept in the work directory as uploads/<name>
(written as it grows), so a test can compare it with what it sent. A query
out of this form (a field missing or twice, a value not a number, a range
whose length differs from the body's, first beyond last + 1 or last beyond
the total) is refused with 400 and "x-relay-refused:" naming what was wrong.

Switches (the control endpoint's "uploads" object, or the configuration's
"uploads" key; each key replaces its setting, the others stay):
  "hold":   {name: count}  the relay claims count bytes of that file already
                           (its held prefix becomes count zero bytes)
  "rate":   n              second value of every answer (bytes per second)
  "limit":  n              third value of every answer (largest piece)
  "answer": {"status": s, "header": text, "body": text} or null
                           every piece is refused: not stored, answered with
                           status s (default 200), the result header's value
                           text (no header without the key) and the body
                           ("endless": true: status 200, and the body goes on
                           with zeros without end, without a length)
  "stall":  true/false     pieces are read, logged with status 0, then not
                           answered until stall is switched off again or
                           the client goes away (logged with status 499)
"""
import os
import re
import select
import socket
import threading
import time
import urllib.parse

UPLOAD_PATH = "/cgi-bin/quellport/postfile.exe"
RESULT_HEADER = "x-ziv-upload-result"
NUMBER = re.compile(r"^-?\d+$")
# A stalled answer looks this often whether it may go on.
STALL_POLL_SECONDS = 0.02
# A stall never outlives this, so a forgotten switch cannot keep the relay's
# threads forever.
STALL_LIMIT_SECONDS = 120
# The log's status of a stalled piece whose client went away.
CLIENT_GONE_STATUS = 499


class Refused(Exception):
    pass


def parse_upload_query(query):
    """(name, first, last, total) of an upload query; Refused when out of form."""
    fields = {}
    for part in query.split("&"):
        key, sep, value = part.partition("=")
        if not sep:
            raise Refused("field without '=': %r" % part)
        if key in fields:
            raise Refused("field %s twice" % key)
        fields[key] = value
    if sorted(fields) != ["range", "sha1"]:
        raise Refused("fields %s, not sha1 and range" % ",".join(sorted(fields)))
    name = urllib.parse.unquote(fields["sha1"])
    if not name or "/" in name or name in (".", ".."):
        raise Refused("sha1 value %r" % fields["sha1"])
    numbers = fields["range"].split(",")
    if len(numbers) != 3 or not all(NUMBER.match(n) for n in numbers):
        raise Refused("range value %r" % fields["range"])
    first, last, total = (int(n) for n in numbers)
    if first < 0 or last < first - 1 or last >= total:
        raise Refused("range %d,%d,%d" % (first, last, total))
    return name, first, last, total


class UploadStore:
    """The uploaded files and the switches, under one lock."""

    def __init__(self, directory, settings=None):
        self.directory = directory
        os.makedirs(directory, exist_ok=True)
        self.lock = threading.Lock()
        self.held = {}
        self.totals = {}
        self.rate = 0
        self.limit = 0
        self.answer = None
        self.stall = False
        self.control(settings or {})

    def path(self, name):
        return os.path.join(self.directory, name)

    def control(self, settings):
        with self.lock:
            for name, count in settings.get("hold", {}).items():
                self.held[name] = int(count)
                with open(self.path(name), "wb") as out:
                    out.write(bytes(int(count)))
            if "rate" in settings:
                self.rate = int(settings["rate"])
            if "limit" in settings:
                self.limit = int(settings["limit"])
            if "answer" in settings:
                self.answer = settings["answer"]
            if "stall" in settings:
                self.stall = bool(settings["stall"])

    def stalled(self):
        with self.lock:
            return self.stall

    def refusal(self):
        with self.lock:
            return dict(self.answer) if self.answer is not None else None

    def store(self, name, first, total, body):
        """Places the piece and returns the answer's header value."""
        with self.lock:
            if self.totals.get(name) not in (None, total):
                # Another file under the same name: start it again.
                self.held.pop(name, None)
                if os.path.exists(self.path(name)):
                    os.remove(self.path(name))
            self.totals[name] = total
            held = self.held.get(name, 0)
            if first <= held and body:
                mode = "r+b" if os.path.exists(self.path(name)) else "wb"
                with open(self.path(name), mode) as out:
                    out.seek(first)
                    out.write(body)
                held = max(held, first + len(body))
            elif not os.path.exists(self.path(name)):
                open(self.path(name), "wb").close()
            self.held[name] = held
            return "Success=%d,%d,%d" % (held, self.rate, self.limit)


def client_gone(connection):
    """True when the client closed or reset its side."""
    readable, _, _ = select.select([connection], [], [], STALL_POLL_SECONDS)
    if not readable:
        return False
    try:
        return connection.recv(1, socket.MSG_PEEK) == b""
    except OSError:
        return True


def handle_upload(handler, query):
    """One piece: read, stall when asked, store or refuse, answer."""
    store = handler.relay.uploads
    length = int(handler.headers.get("Content-Length", "0"))
    body = handler.rfile.read(length) if length > 0 else b""
    try:
        name, first, last, total = parse_upload_query(query)
        if len(body) != last - first + 1:
            raise Refused("range %d,%d holds %d bytes, body %d" % (first, last, last - first + 1, len(body)))
    except Refused as refusal:
        handler.answer(400, [("x-relay-refused", str(refusal))], b"")
        return
    if store.stalled():
        # Logged with status 0 as the stall begins, so a test knows that the
        # piece arrived and waits for its answer.
        handler.relay.log(handler.path, handler.raw_head(), 0, 0)
    deadline = time.monotonic() + STALL_LIMIT_SECONDS
    while store.stalled() and time.monotonic() < deadline:
        if client_gone(handler.connection):
            # Logged as "client closed the request", so a test knows the
            # stalled piece is over and was not stored.
            handler.relay.log(handler.path, handler.raw_head(), CLIENT_GONE_STATUS, 0)
            handler.close_connection = True
            return
    refusal = store.refusal()
    if refusal is not None:
        headers = [(RESULT_HEADER, refusal["header"])] if "header" in refusal else []
        if refusal.get("endless"):
            handler.endless(refusal.get("body", "").encode("latin-1"), headers)
            return
        handler.answer(int(refusal.get("status", 200)), headers, refusal.get("body", "").encode("latin-1"))
        return
    value = store.store(name, first, total, body)
    handler.answer(200, [(RESULT_HEADER, value)], b"")
