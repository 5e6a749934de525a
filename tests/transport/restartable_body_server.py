#!/usr/bin/env python3
"""Loopback HTTP/1.0 server of the resumable download's body-length tests.

Serves the bytes of --file on 127.0.0.1 and a free port, which it prints as
"PORT <n>" once it listens, in one answer shape per path. The range answers
start at the first byte the request's "Range: bytes=<first>-" asks for (0
without one). Good shapes:
  /whole            200, Content-Length, the whole file;
  /whole-nolength   200, no Content-Length, the whole file, then the close;
  /range            206, Content-Range and Content-Length of the rest;
  /range-nolength   206, Content-Range only, the rest, then the close.
Misbehaving shapes:
  /whole-cut        200, no Content-Length, closes after CUT bytes;
  /range-cut        206, Content-Range to the end but no Content-Length,
                    closes once the file's first CUT bytes are sent;
  /range-badlength  206, Content-Range to the end, Content-Length 10, then
                    the rest of the file;
  /range-long       206, Content-Range to the end, no Content-Length, the
                    rest of the file and EXTRA bytes more.
Each request is logged to --log as one line: its path, a tab, its Range
header's value ("" when none).
"""
import argparse
import http.server
import socket
import threading

CUT = 60000
EXTRA = 5000
LOG_LOCK = threading.Lock()
ARGS = None
DATA = b""


def log(path, range_value):
    with LOG_LOCK:
        with open(ARGS.log, "a", encoding="ascii") as out:
            out.write("%s\t%s\n" % (path, range_value))


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
    return data.partition(b"\r\n\r\n")[0].decode("latin-1")


def range_start(head):
    """The first byte of a "Range: bytes=<first>-" line and its value, or (0, "")."""
    for line in head.split("\r\n")[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "range":
            value = value.strip()
            return int(value.split("=", 1)[1].split("-", 1)[0]), value
    return 0, ""


def answer(path, first):
    """The header lines and the body of one shape; None for an unknown path."""
    size = len(DATA)
    content_range = "Content-Range: bytes %d-%d/%d\r\n" % (first, size - 1, size)
    rest = DATA[first:]
    shapes = {
        "/whole": ("200 OK", "Content-Length: %d\r\n" % size, DATA),
        "/whole-nolength": ("200 OK", "", DATA),
        "/range": ("206 Partial Content", content_range + "Content-Length: %d\r\n" % len(rest), rest),
        "/range-nolength": ("206 Partial Content", content_range, rest),
        "/whole-cut": ("200 OK", "", DATA[:CUT]),
        "/range-cut": ("206 Partial Content", content_range, DATA[first:CUT]),
        "/range-badlength": ("206 Partial Content", content_range + "Content-Length: 10\r\n", rest),
        "/range-long": ("206 Partial Content", content_range, rest + b"\xa5" * EXTRA),
    }
    return shapes.get(path)


class Handler(http.server.BaseHTTPRequestHandler):
    def handle(self):
        conn = self.request
        try:
            head = read_head(conn)
            if head is None:
                return
            parts = head.split("\r\n", 1)[0].split(" ")
            path = parts[1] if len(parts) > 1 else "/"
            first, range_value = range_start(head)
            log(path, range_value)
            shape = answer(path, first)
            if shape is None:
                conn.sendall(b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                return
            status, lines, body = shape
            conn.sendall(("HTTP/1.0 %s\r\n%s\r\n" % (status, lines)).encode("latin-1") + body)
            # An orderly end of the stream, so the client sees the close
            # right after the last byte.
            conn.shutdown(socket.SHUT_WR)
        except OSError:
            pass  # the client went away early (it stops reading at a refusal)
        finally:
            try:
                conn.close()
            except OSError:
                pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def main():
    global ARGS, DATA
    parser = argparse.ArgumentParser()
    parser.add_argument("--file", required=True)
    parser.add_argument("--log", required=True)
    ARGS = parser.parse_args()
    with open(ARGS.file, "rb") as source:
        DATA = source.read()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
