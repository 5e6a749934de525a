#!/usr/bin/env python3
"""A TCP relay on 127.0.0.1 that cuts connections to make interrupted downloads.

Usage: cutting_proxy.py <target-port> <cut>...
Connection k (from 0) passes at most cut[k] bytes of the server's answer back
to the client and then closes both sides; connections after the listed cuts
pass through whole. Prints the listening port on its first line.
"""
import socket
import sys
import threading


def relay_upstream(client, server):
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            server.sendall(data)
    except OSError:
        pass


def serve(client, target_port, limit):
    server = socket.create_connection(("127.0.0.1", target_port))
    threading.Thread(target=relay_upstream, args=(client, server), daemon=True).start()
    passed = 0
    try:
        while limit is None or passed < limit:
            want = 65536 if limit is None else min(65536, limit - passed)
            data = server.recv(want)
            if not data:
                break
            client.sendall(data)
            passed += len(data)
    except OSError:
        pass
    for s in (client, server):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        s.close()


def main():
    target_port = int(sys.argv[1])
    cuts = [int(c) for c in sys.argv[2:]]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    count = 0
    while True:
        client, _ = listener.accept()
        limit = cuts[count] if count < len(cuts) else None
        count += 1
        threading.Thread(target=serve, args=(client, target_port, limit), daemon=True).start()


if __name__ == "__main__":
    main()
