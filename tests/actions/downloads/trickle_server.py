#!/usr/bin/env python3
"""An HTTP/1.0 server on 127.0.0.1 that answers slowly, to keep a download busy.

Usage: trickle_server.py
Every GET of /<size> is answered 200 with Content-Length <size> and then one
byte of "x" every 20 ms until the client goes away. Prints the listening
port on its first line.
"""
import socket
import sys
import threading
import time


def serve(client):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            data = client.recv(4096)
            if not data:
                return
            request += data
        path = request.split(b" ", 2)[1].decode()
        size = int(path.lstrip("/") or "0")
        client.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % size)
        for _ in range(size):
            client.sendall(b"x")
            time.sleep(0.02)
    except (OSError, ValueError):
        pass
    finally:
        client.close()


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
