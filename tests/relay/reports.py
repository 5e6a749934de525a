"""The relay's report service: POST /cgi-bin/quellport/PostResults.exe with a
report as the body. Every post is kept in the work directory as
reports/<n>.head (the request head as it arrived) and reports/<n>.body (the
body), n counting from 1, and answered as the switch "answer" says:

  "accept"   200 with "x-tavrel-itclient-status: 1" (the default)
  "refuse"   200 with "x-tavrel-itclient-status: 0"
  "bare"     200 without the status header
  "error"    500 with "x-tavrel-itclient-status: 1"
  "silent"   the post is read and kept, then the connection is closed
             without an answer

The switch is set by the control endpoint's "reports" object, e.g.
{"reports": {"answer": "refuse"}}, or the configuration's "reports" key.
"""
import os
import threading

REPORT_PATH = "/cgi-bin/quellport/PostResults.exe"
STATUS_HEADER = "x-tavrel-itclient-status"
ANSWERS = ("accept", "refuse", "bare", "error", "silent")


class ReportStore:
    """The posted reports and the answer switch, under one lock."""

    def __init__(self, directory, settings=None):
        self.directory = directory
        os.makedirs(directory, exist_ok=True)
        self.lock = threading.Lock()
        self.count = 0
        self.answer = "accept"
        self.control(settings or {})

    def control(self, settings):
        with self.lock:
            if "answer" in settings:
                if settings["answer"] not in ANSWERS:
                    raise ValueError("unknown report answer %r" % settings["answer"])
                self.answer = settings["answer"]

    def keep(self, head, body):
        """Stores one post; returns the answer switch in force for it."""
        with self.lock:
            self.count += 1
            base = os.path.join(self.directory, str(self.count))
            with open(base + ".head", "wb") as out:
                out.write(head)
            with open(base + ".body", "wb") as out:
                out.write(body)
            return self.answer


def handle_report(handler):
    store = handler.relay.reports
    length = int(handler.headers.get("Content-Length", "0"))
    body = handler.rfile.read(length) if length > 0 else b""
    answer = store.keep(handler.raw_head(), body)
    if answer == "silent":
        handler.relay.log(handler.path, handler.raw_head(), 0, 0)
        handler.close_connection = True
        return
    if answer == "accept":
        handler.answer(200, [(STATUS_HEADER, "1")], b"")
    elif answer == "refuse":
        handler.answer(200, [(STATUS_HEADER, "0")], b"")
    elif answer == "bare":
        handler.answer(200, [], b"")
    else:
        handler.answer(500, [(STATUS_HEADER, "1")], b"")
