"""The relay's query answers: the registration service's small questions
and the download check, each answered as the test scripted it.

  GET /cgi-bin/quellport/clientregister.exe?RequestType=Version
  GET /cgi-bin/quellport/clientregister.exe?RequestType=GetComputerID
  GET /cgi-bin/quellport/clientregister.exe?RequestType=IsDescendant&ComputerID=<n>
  GET <a scripted download path>           (e.g. /mirror/5/0)

Other request types of the registration service are not answered here
(handle_query returns False). A script is set by the control endpoint's
"queries" object, or the configuration's "queries" key:

  {"queries": {"Version": ANSWER, "GetComputerID": [ANSWER, ...],
               "IsDescendant": ANSWER, "downloads": {"/mirror/5/0": ANSWER}}}

ANSWER = {"status": 200, "headers": [[name, value], ...], "body": text,
"delay": seconds before the answer, "close": true to close without one}; a
list is answered in turn, its last answer repeating. A request type or
download path with no script is answered 404. Members of a control object
replace the script of those request types only (and of the download paths
named).
"""
import threading
import time
import urllib.parse

REGISTER_PATH = "/cgi-bin/quellport/clientregister.exe"
QUERY_TYPES = ("Version", "GetComputerID", "IsDescendant")


class QueryScript:
    """The scripted answers and what has been used of them, under one lock."""

    def __init__(self, settings=None):
        self.lock = threading.Lock()
        self.answers = {}
        self.downloads = {}
        self.used = {}
        self.control(settings or {})

    def control(self, settings):
        with self.lock:
            for name, answers in settings.items():
                if name == "downloads":
                    for path, script in answers.items():
                        self.downloads[path] = script if isinstance(script, list) else [script]
                        self.used.pop(("download", path), None)
                elif name in QUERY_TYPES:
                    self.answers[name] = answers if isinstance(answers, list) else [answers]
                    self.used.pop(name, None)
                else:
                    raise ValueError("unknown query %r" % name)

    def next_answer(self, key, script):
        with self.lock:
            count = self.used.get(key, 0)
            self.used[key] = count + 1
            return script[min(count, len(script) - 1)]

    def answer_for(self, path, query):
        """The answer for the request, None when not scripted, or False when
        the request is not one of ours."""
        if path == REGISTER_PATH:
            fields = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
            kind = fields.get("RequestType")
            if kind not in QUERY_TYPES:
                return False
            script = self.answers.get(kind)
            return self.next_answer(kind, script) if script else None
        script = self.downloads.get(path)
        if script is None:
            return False
        return self.next_answer(("download", path), script)


def handle_query(handler, path, query):
    """Answers a query or download check; False when the request is not one."""
    store = getattr(handler.relay, "queries", None)
    if store is None:
        return False
    answer = store.answer_for(path, query)
    if answer is False:
        return False
    if answer is None:
        handler.answer(404, [], b"")
        return True
    if answer.get("delay"):
        time.sleep(float(answer["delay"]))
    if answer.get("close"):
        handler.relay.log(handler.path, handler.raw_head(), 0, 0)
        handler.close_connection = True
        return True
    headers = [(name, value) for name, value in answer.get("headers", [])]
    handler.answer(int(answer.get("status", 200)), headers, answer.get("body", "").encode("latin-1"))
    return True
