"""A relay's registration service and nothing else, for the tests that need
relays at addresses of their own: every GET is a successful registration of
computer id 4242 with the listen port and wake-on-LAN adapter given, and the
request's path goes to standard output.

usage: registration_relay.py ADDRESS PORT LISTEN_PORT ADAPTER
Prints "ready" once it listens on ADDRESS:PORT.
"""
import http.server
import sys


def main(argv):
    address, port, listen_port, adapter = argv[0], int(argv[1]), int(argv[2]), argv[3]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_GET(self):
            self.send_response(200)
            self.send_header("x-tavrel-itclient-computerid", "4242,0,%d" % listen_port)
            self.send_header("x-ziv-wakeonlan-adapterinfo", adapter)
            self.send_header("Content-Length", "0")
            self.end_headers()
            print(self.path, flush=True)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer((address, port), Handler)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main(sys.argv[1:])
