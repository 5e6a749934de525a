"""A report service that notes, for every post, whether a file exists while
the post arrives. Usage: marker_peer.py WATCHED RECORD STATUS

Listens on a free port of 127.0.0.1 and prints it as its first line. Each
POST is read whole; "present" or "absent" (the state of WATCHED) is appended
to RECORD as one line, and the post is answered 200 with
"x-tavrel-itclient-status: STATUS"."""
import http.server
import os
import sys

WATCHED, RECORD, STATUS = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        with open(RECORD, "a") as out:
            out.write("present\n" if os.path.exists(WATCHED) else "absent\n")
        self.send_response(200)
        self.send_header("x-tavrel-itclient-status", STATUS)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
