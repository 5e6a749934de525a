"""The relay's registration service: GET /cgi-bin/quellport/clientregister.exe
with the query field RequestType "RegisterMe", "RegisterMe60" or
"InvalidateAndReRegisterMe" (other request types are not this module's).
Every request is in the relay's request log with its query as it came.

The answers are scripted per test: the control endpoint's "registration"
object {"answers": [ANSWER, ...]} replaces the script; each request takes the
first answer, and the last one stays for every further request. ANSWER =
{"status": s (default 200), "headers": [[name, value], ...], "body": text,
"delay": seconds before answering (default 0), "endless": true for a
status 200 whose body, without a length, goes on with zeros without end}.
Without a script a request is answered 200 with the computer id 1, listen
port 52311 and nothing else, so a registration succeeds. The answer carries no Date header unless the
script names one.
"""
import threading
import time
import urllib.parse

REGISTRATION_PATH = "/cgi-bin/quellport/clientregister.exe"
REQUEST_TYPES = ("RegisterMe", "RegisterMe60", "InvalidateAndReRegisterMe")
DEFAULT_ANSWER = {"status": 200, "headers": [["x-tavrel-itclient-computerid", "1,0,52311"]], "body": ""}


class RegistrationScript:
    """The scripted answers, under one lock."""

    def __init__(self, settings=None):
        self.lock = threading.Lock()
        self.answers = []
        self.control(settings or {})

    def control(self, settings):
        with self.lock:
            if "answers" in settings:
                answers = settings["answers"]
                if not isinstance(answers, list):
                    raise ValueError("registration answers must be a list")
                self.answers = [dict(answer) for answer in answers]

    def next_answer(self):
        with self.lock:
            if not self.answers:
                return DEFAULT_ANSWER
            if len(self.answers) > 1:
                return self.answers.pop(0)
            return self.answers[0]


def request_type(query):
    """The RequestType of a registration query, or None."""
    for name, value in urllib.parse.parse_qsl(query, keep_blank_values=True):
        if name == "RequestType":
            return value
    return None


def handle_registration(handler, query):
    """Answers a registration request; False when the request type is not a
    registration (another service of the same path answers it)."""
    if request_type(query) not in REQUEST_TYPES:
        return False
    answer = handler.relay.registration.next_answer()
    delay = float(answer.get("delay", 0))
    if delay > 0:
        time.sleep(delay)
    headers = [(name, value) for name, value in answer.get("headers", [])]
    if answer.get("endless"):
        handler.endless(answer.get("body", "").encode("latin-1"), headers)
        return True
    handler.answer(int(answer.get("status", 200)), headers, answer.get("body", "").encode("latin-1"))
    return True
