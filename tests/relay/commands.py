"""The relay's command poll answers, scripted by the test.

  GET /cgi-bin/quellport/clientregister.exe?RequestType=FetchCommands&ComputerID=<n>&CanHandleMVPings=1

A script is set by the control endpoint's "commands" object, or the
configuration's "commands" key:

  {"commands": {"answers": [ANSWER, ...]}}

ANSWER = {"status": 200, "headers": [[name, value], ...], "body": text,
"repeat": count} taken one per poll, the last one staying; "repeat" makes
the body that many copies of its text (for long bodies). With no script a
poll is answered 404. Setting a script starts its answers from the first.
"""
import threading
import urllib.parse

COMMANDS_PATH = "/cgi-bin/quellport/clientregister.exe"


class CommandScript:
    """The scripted poll answers and how many were taken, under one lock."""

    def __init__(self, settings=None):
        self.lock = threading.Lock()
        self.answers = []
        self.used = 0
        self.control(settings or {})

    def control(self, settings):
        with self.lock:
            if "answers" in settings:
                self.answers = list(settings["answers"])
                self.used = 0

    def next_answer(self):
        with self.lock:
            if not self.answers:
                return None
            answer = self.answers[min(self.used, len(self.answers) - 1)]
            self.used += 1
            return answer


def handle_commands(handler, path, query):
    """Answers a command poll; False when the request is not one."""
    store = getattr(handler.relay, "commands", None)
    if store is None or path != COMMANDS_PATH:
        return False
    fields = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    if fields.get("RequestType") != "FetchCommands":
        return False
    answer = store.next_answer()
    if answer is None:
        handler.answer(404, [], b"")
        return True
    body = answer.get("body", "").encode("latin-1") * int(answer.get("repeat", 1))
    headers = [(name, value) for name, value in answer.get("headers", [])]
    handler.answer(int(answer.get("status", 200)), headers, body)
    return True
