#!/usr/bin/env python3
"""Loopback HTTP/1.0 test server of the HTTP client tests.

Serves one response shape per path (see RESPONSES below), over plain TCP or
TLS (--cert/--key), on 127.0.0.1 and a free port, which it prints as
"PORT <n>" once it listens. Every request is logged as one line to
--log: its path, a tab, its raw bytes in hexadecimal, a tab, the bytes the
back-channel response sent, a tab, and what the client sent back after it
in hexadecimal. --make-certs DIR writes the test
certificates with the openssl command and exits.
"""
import argparse
import base64
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

LOG_LOCK = threading.Lock()
ARGS = None
BASIC_USER = "user"
BASIC_PASSWORD = "s3cret"
# Where /flood stops by itself: far beyond any bound a test sets, small
# enough that a client without one finishes in a few seconds.
FLOOD_CAP = 256 << 20


def log(entry):
    if not ARGS.log:
        return
    with LOG_LOCK:
        with open(ARGS.log, "a", encoding="ascii") as out:
            out.write("%s\t%s\t%d\t%s\n" % (
                entry["path"], entry["request"].encode("latin-1").hex(), entry.get("sent", 0),
                entry.get("backchannel", "")))


def read_request(conn):
    """The raw header block and the body announced by Content-Length."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head + b"\r\n\r\n" + rest


def simple(status, body, extra=b""):
    return (b"HTTP/1.0 %d X\r\nContent-Length: %d\r\n" % (status, len(body)) + extra + b"\r\n" + body)


def send_in_pieces(conn, pieces, pause=0.05):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for piece in pieces:
        conn.sendall(piece)
        time.sleep(pause)


def read_back_channel(conn, seconds=5.0):
    conn.settimeout(seconds)
    data = b""
    try:
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, OSError):
        pass
    return data


class Handler(http.server.BaseHTTPRequestHandler):
    def handle(self):
        conn = self.request
        try:
            raw = read_request(conn)
            if not raw:
                return
            line = raw.split(b"\r\n", 1)[0].decode("latin-1")
            parts = line.split(" ")
            target = parts[1] if len(parts) > 1 else "/"
            path = target
            if "://" in path:
                path = "/" + path.split("://", 1)[1].split("/", 1)[1]
            entry = {"path": path, "request": raw.decode("latin-1")}
            if line.startswith("CONNECT "):
                # Stands in for a proxy that refuses every tunnel.
                conn.sendall(simple(403, b"no tunnels"))
                entry["path"] = "CONNECT"
                log(entry)
                return
            self.respond(conn, path, raw, entry)
            log(entry)
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def respond(self, conn, path, raw, entry):
        name = path.split("?", 1)[0]
        if name == "/echo":
            conn.sendall(simple(200, raw))
        elif name.startswith("/status/"):
            status = int(name.split("/")[2])
            extra = b"Location: /status/200\r\n" if status == 302 else b""
            conn.sendall(simple(status, b"status %d" % status, extra))
        elif name == "/basic":
            expected = "Basic " + base64.b64encode(
                (BASIC_USER + ":" + BASIC_PASSWORD).encode()).decode()
            if ("Authorization: " + expected + "\r\n").encode() in raw:
                conn.sendall(simple(200, b"welcome"))
            else:
                conn.sendall(simple(401, b"denied", b'WWW-Authenticate: Basic realm="ziv"\r\n'))
        elif name == "/digest":
            conn.sendall(simple(401, b"denied",
                                b'WWW-Authenticate: Digest realm="ziv", nonce="abc"\r\n'))
        elif name == "/truncated":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + b"x" * 60)
        elif name == "/barelf":
            conn.sendall(b"HTTP/1.0 200 OK\nContent-Length: 5\nX-Other: y\n\nhello")
        elif name == "/empty":
            conn.sendall(simple(200, b""))
        elif name == "/emptyclose":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
        elif name == "/nolength":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + b"0123456789" * 1000)
        elif name == "/split":
            send_in_pieces(conn, [b"HTTP/1.0 200 OK\r\nConte", b"nt-Len", b"gth: 1", b"0\r\n\r",
                                  b"\n0123456789"])
        elif name == "/nospace":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length:10\r\n\r\n0123456789JUNK")
        elif name == "/badlength":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 12ab\r\n\r\n0123456789")
        elif name == "/keepopen":
            conn.sendall(simple(200, b"0123456789"))
            time.sleep(30)
        elif name == "/endless":
            conn.sendall(b"HTTP/1.0 200 OK\r\n")
            filler = b"X-Filler: " + b"a" * 1000 + b"\r\n"
            for _ in range(100000):
                conn.sendall(filler)
        elif name in ("/flood", "/flood-announced"):
            # A body that does not end (until FLOOD_CAP), without a length or
            # under one that promises far more; "sent" is what the socket
            # took before the client went away.
            announced = b"Content-Length: 1000000000000\r\n" if name == "/flood-announced" else b""
            conn.sendall(b"HTTP/1.0 200 OK\r\n" + announced + b"\r\n")
            piece = b"z" * 65536
            sent = 0
            try:
                while sent < FLOOD_CAP:
                    conn.sendall(piece)
                    sent += len(piece)
            except OSError:
                pass
            entry["sent"] = sent
        elif name == "/stall":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n0123456789")
            time.sleep(30)
        elif name == "/header":
            conn.sendall(simple(200, b"body", b"X-Ziv-Test-Value:   captured value\r\n"
                                b"Date: Sat, 01 Jan 2000 00:00:00 GMT\r\n"))
        elif name == "/backchannel":
            body = bytes(range(256)) * 200
            head = (b"HTTP/1.0 200 OK\r\nx-ziv-sendbackchannel: 1\r\nContent-Length: %d\r\n\r\n"
                    % len(body))
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn.sendall(head)
            sent = len(head)
            for offset in range(0, len(body), 3000):
                piece = body[offset:offset + 3000]
                conn.sendall(piece)
                sent += len(piece)
                time.sleep(0.002)
            entry["sent"] = sent
            entry["backchannel"] = read_back_channel(conn).hex()
        elif name == "/big":
            size = os.path.getsize(ARGS.big_file)
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % size)
            with open(ARGS.big_file, "rb") as source:
                conn.sendfile(source)
        else:
            conn.sendall(simple(404, b"not found"))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        pass


def run_openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certs(directory):
    """CA, leaves for localhost (good, expired), a leaf for another name and a self-signed one."""
    d = lambda name: os.path.join(directory, name)
    os.makedirs(d("newcerts"), exist_ok=True)
    open(d("index.txt"), "w").close()
    with open(d("serial"), "w") as serial:
        serial.write("1000\n")
    with open(d("ca.cnf"), "w") as config:
        config.write(f"""[ca]
default_ca = test_ca
[test_ca]
database = {d('index.txt')}
new_certs_dir = {d('newcerts')}
certificate = {d('ca.pem')}
private_key = {d('ca.key')}
serial = {d('serial')}
default_md = sha256
policy = policy_any
unique_subject = no
[policy_any]
commonName = supplied
[leaf_localhost]
subjectAltName = DNS:localhost,IP:127.0.0.1
[leaf_other]
subjectAltName = DNS:otherhost.invalid
""")
    key_options = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run_openssl("req", "-x509", *key_options, "-keyout", d("ca.key"), "-out", d("ca.pem"),
                "-subj", "/CN=ZIV Test CA", "-days", "30",
                "-addext", "basicConstraints=critical,CA:true",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    leaves = [("good", "leaf_localhost", None), ("wronghost", "leaf_other", None),
              ("expired", "leaf_localhost", ("20200101000000Z", "20200201000000Z"))]
    for name, section, dates in leaves:
        run_openssl("req", "-new", *key_options, "-keyout", d(name + ".key"), "-out", d(name + ".csr"),
                    "-subj", "/CN=" + name)
        validity = ["-startdate", dates[0], "-enddate", dates[1]] if dates else ["-days", "30"]
        run_openssl("ca", "-batch", "-config", d("ca.cnf"), "-in", d(name + ".csr"),
                    "-out", d(name + ".pem"), "-extfile", d("ca.cnf"), "-extensions", section,
                    "-notext", *validity)
    run_openssl("req", "-x509", *key_options, "-keyout", d("selfsigned.key"),
                "-out", d("selfsigned.pem"), "-subj", "/CN=localhost", "-days", "30",
                "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--log")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--big-file")
    parser.add_argument("--make-certs")
    ARGS = parser.parse_args()
    if ARGS.make_certs:
        make_certs(ARGS.make_certs)
        return
    server = Server(("127.0.0.1", 0), Handler)
    if ARGS.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.cert, ARGS.key)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
