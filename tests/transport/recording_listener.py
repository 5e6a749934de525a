#!/usr/bin/env python3
"""A raw TCP listener on 127.0.0.1 that records every connection it accepts.

Usage: recording_listener.py <log>
Prints "PORT <n>" once it listens. Connections are numbered from 0 in the
order they are accepted. Each one is read until its header block ends (an
empty line), the client closes, or 5 seconds pass; then one line goes to
<log>: the connection's number, a tab and every byte it received in
hexadecimal (nothing after the tab when none came). Only after that line is
written does the listener answer: 403 to a CONNECT (it tunnels nothing),
otherwise 200 with the received bytes as the body; then it closes.

Because the number is given at accept time and the line is written before
the answer, a test that sends its own marker request and sees the marker's
line under number k knows that connections 0 to k-1 are all that came
before it, and can wait for their lines.
"""
import socket
import sys
import threading

LOG_LOCK = threading.Lock()
READ_SECONDS = 5.0


def read_head(conn):
    conn.settimeout(READ_SECONDS)
    data = b""
    try:
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    return data


def answer(data):
    if data.startswith(b"CONNECT "):
        body = b"no tunnels"
        return b"HTTP/1.0 403 Forbidden\r\nContent-Length: %d\r\n\r\n" % len(body) + body
    return b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data) + data


def serve(conn, number, log_path):
    try:
        data = read_head(conn)
        with LOG_LOCK:
            with open(log_path, "a", encoding="ascii") as out:
                out.write("%d\t%s\n" % (number, data.hex()))
        conn.sendall(answer(data))
    except OSError:
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    log_path = sys.argv[1]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    number = 0
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, number, log_path), daemon=True).start()
        number += 1


if __name__ == "__main__":
    main()
