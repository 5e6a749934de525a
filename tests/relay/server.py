"""The relay's HTTP side: the gather directory request, the published
files, and a control endpoint through which a test changes a site's faults
and current version while the relay runs.

Requests (HTTP/1.0 answers, one connection per request):
  GET /cgi-bin/quellport/ZIVGatherMirror.exe?url=<site URL>&Time=...&rand=...
      &ManyVersionSha1=...[&useCRC=...]       (also with every field behind "?")
  GET /sites/<path>?Time=...                  the site's own gather URL, same answer
      The answer's body is the signed file list of the current version (empty
      when the client says its list is valid and current); its headers name
      the server date, the site version and the archives by path only.
      A query that does not follow the form is refused with 400 and the
      header "x-relay-refused:" naming what was wrong.
  GET /cgi-bin/quellport/clientregister.exe?RequestType=Version (also
      GetComputerID, IsDescendant) and scripted download checks (queries.py)
  GET <any other path>                        a published file
  POST /cgi-bin/quellport/postfile.exe?sha1=<name>&range=<first>,<last>,<total>
                                              one piece of an upload (uploads.py)
  POST /cgi-bin/quellport/PostResults.exe     a report, kept and answered (reports.py)
  GET /cgi-bin/quellport/clientregister.exe?RequestType=RegisterMe...
                                              a registration, answered as scripted (registration.py)
  GET /cgi-bin/quellport/clientregister.exe?RequestType=FetchCommands...
                                              a command poll, answered as scripted (commands.py)
  POST /__relay/control                       a JSON object:
      {"site": NAME, "faults": [...]}  replaces the site's faults
      {"site": NAME, "current": V}     makes version V current
      {"site": NAME, "options": {...}} merges answer options
      {"uploads": {...}}               changes the upload switches (uploads.py)
      {"reports": {...}}               changes the report answer (reports.py)
      {"queries": {...}}               scripts the query answers (queries.py)
      {"registration": {...}}          replaces the registration answers (registration.py)
      {"commands": {...}}              scripts the command poll answers (commands.py)
Every request is appended to the log file as one line: the path, a tab, the
raw request head in hexadecimal, a tab, the answer's status, a tab, the body
bytes sent.

Faults (per site): "bad-sha1" (files and archive entries served with one
byte changed), "bad-signature" (file list changed after signing),
"revoked-signer" (file list signed by a revoked owner), "no-server-date",
"bad-server-date", "no-archive-headers", "foreign-archive-host" (archive
headers name another host), "not-found" (404 for the directory),
"truncate-directory", "truncate-files", "truncate-archives" (the body is
cut in half under a Content-Length of the whole), "endless-files",
"endless-archives" (the body without a length, then zeros without end).
Options: "local-addr" true sends "x-ziv-http-local-addr:" with the path of
the current version's files.
"""
import email.utils
import http.server
import json
import os
import re
import threading
import time
import urllib.parse

import archive
import commands
import queries
import registration
import reports
import uploads

GATHER_PATH = "/cgi-bin/quellport/ZIVGatherMirror.exe"
CONTROL_PATH = "/__relay/control"
QUERY_FIELD = re.compile(r"[?&](Time|rand|ManyVersionSha1|useCRC)=([^?&]*)")
TIME_VALUE = re.compile(r"^\d{2}(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\d{2}:\d{2}:\d{2}$")


class Refused(Exception):
    pass


def parse_directory_query(query):
    """The site URL and the fields of a directory query (the text after the
    path's first '?'). Raises Refused for a query out of form."""
    if not query.startswith("url=") and not query.startswith("Time="):
        raise Refused("query does not begin with url= or Time=")
    query = "?" + query
    first = QUERY_FIELD.search(query)
    if first is None:
        raise Refused("no Time field")
    site_url = query[5:first.start()] if query.startswith("?url=") else None
    fields = {}
    order = []
    for match in QUERY_FIELD.finditer(query):
        if match.group(1) in fields:
            raise Refused("field %s twice" % match.group(1))
        fields[match.group(1)] = match.group(2)
        order.append(match.group(1))
    if order[:3] != ["Time", "rand", "ManyVersionSha1"] or order[3:] not in ([], ["useCRC"]):
        raise Refused("fields out of order: %s" % ",".join(order))
    if not TIME_VALUE.match(fields["Time"]):
        raise Refused("Time value %r" % fields["Time"])
    if not re.fullmatch(r"[0-9a-f]{8}", fields["rand"]):
        raise Refused("rand value %r" % fields["rand"])
    if not re.fullmatch(r"[0-9a-f]{40}", fields["ManyVersionSha1"]):
        raise Refused("ManyVersionSha1 value %r" % fields["ManyVersionSha1"])
    if "useCRC" in fields and fields["useCRC"] not in ("0", "1"):
        raise Refused("useCRC value %r" % fields["useCRC"])
    return site_url, fields


def damage(data):
    if not data:
        return data
    middle = len(data) // 2
    return data[:middle] + bytes([data[middle] ^ 0x01]) + data[middle + 1:]


def damage_archive(data):
    """The archive with one byte of every entry's data changed."""
    entries = archive.read_records(archive.uncontainer(data))
    return archive.archive([(name, date, damage(body)) for name, date, body in entries])


# Bytes of the unlisted entry that "oversized-archive" puts first: zeros,
# so the served archive stays small (about 1 KiB more on the wire, within
# what an archive of the list's files may take) while its plain text passes
# any limit a signed list of small files states.
OVERSIZED_ENTRY_BYTES = 1 << 20

# Where the "endless-" faults stop by themselves: far past any listed size,
# small enough that a client that does not stop finishes in seconds.
ENDLESS_CAP = 256 << 20


def oversize_archive(data):
    """The archive with a large unlisted entry before its own entries."""
    entries = archive.read_records(archive.uncontainer(data))
    date = entries[0][1] if entries else "Mon, 01 Jan 2024 00:00:00 +0000"
    return archive.archive([("padding.bin", date, bytes(OVERSIZED_ENTRY_BYTES))] + entries)


class Relay:
    """The state the handler answers from; changed by control requests."""

    def __init__(self, sites, root, log_path, upload_store):
        self.sites = {site.name: site for site in sites}
        self.uploads = upload_store
        self.root = root
        self.log_path = log_path
        self.lock = threading.Lock()

    def site_by_url(self, url):
        for site in self.sites.values():
            if site.url.lower() == url.lower():
                return site
        return None

    def site_by_path(self, path):
        for site in self.sites.values():
            if path == "/sites/" + site.path:
                return site
        return None

    def site_of_file(self, path):
        for site in self.sites.values():
            if path.startswith("/sites/%s/" % site.path):
                return site
        return None

    def log(self, path, head, status, sent):
        with self.lock:
            with open(self.log_path, "a", encoding="ascii") as out:
                out.write("%s\t%s\t%d\t%d\n" % (path, head.hex(), status, sent))


class RecordingReader:
    """The request stream, keeping the bytes of the head as they came."""

    def __init__(self, stream):
        self.stream = stream
        self.head = b""
        self.in_head = True

    def readline(self, limit=-1):
        line = self.stream.readline(limit)
        if self.in_head:
            self.head += line
            self.in_head = line not in (b"\r\n", b"\n", b"")
        return line

    def read(self, size=-1):
        return self.stream.read(size)

    def close(self):
        self.stream.close()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    relay = None

    def setup(self):
        super().setup()
        self.rfile = RecordingReader(self.rfile)

    def log_message(self, *args):
        pass

    def raw_head(self):
        return self.rfile.head

    def answer(self, status, headers, body, truncate=False):
        sent = body[:len(body) // 2] if truncate else body
        # Logged before any byte of the answer leaves (end_headers sends the
        # head, which is the whole answer when the body is empty), so a client
        # that has its answer always finds its request in the log.
        self.relay.log(self.path, self.raw_head(), status, len(sent))
        self.send_response_only(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(sent)
        self.wfile.flush()
        if truncate:
            self.close_connection = True

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == registration.REGISTRATION_PATH and registration.handle_registration(self, query):
            return
        if queries.handle_query(self, path, query):
            return
        if commands.handle_commands(self, path, query):
            return
        try:
            if path == GATHER_PATH:
                self.directory(*parse_directory_query(query), explicit=None)
                return
            site = self.relay.site_by_path(path)
            if site is not None and query:
                site_url, fields = parse_directory_query(query)
                if site_url is not None:
                    raise Refused("url field on a site's own gather URL")
                self.directory(site.url, fields, explicit=site)
                return
        except Refused as refusal:
            self.answer(400, [("x-relay-refused", str(refusal))], b"")
            return
        self.file(path)

    def do_POST(self):
        path, _, query = self.path.partition("?")
        if path == uploads.UPLOAD_PATH:
            uploads.handle_upload(self, query)
            return
        if path == reports.REPORT_PATH:
            reports.handle_report(self)
            return
        if self.path != CONTROL_PATH:
            self.answer(404, [], b"")
            return
        length = int(self.headers.get("Content-Length", "0"))
        command = json.loads(self.rfile.read(length) or b"{}")
        if "uploads" in command:
            self.relay.uploads.control(command["uploads"])
            self.answer(200, [], b"ok\n")
            return
        if "reports" in command:
            self.relay.reports.control(command["reports"])
            self.answer(200, [], b"ok\n")
            return
        if "queries" in command:
            self.relay.queries.control(command["queries"])
            self.answer(200, [], b"ok\n")
            return
        if "commands" in command:
            self.relay.commands.control(command["commands"])
            self.answer(200, [], b"ok\n")
            return
        if "registration" in command:
            self.relay.registration.control(command["registration"])
            self.answer(200, [], b"ok\n")
            return
        site = self.relay.sites.get(command.get("site"))
        if site is None:
            self.answer(404, [("x-relay-refused", "no such site")], b"")
            return
        with self.relay.lock:
            if "faults" in command:
                site.faults = set(command["faults"])
            if "current" in command:
                site.current = int(command["current"])
            if "options" in command:
                site.options.update(command["options"])
        self.answer(200, [], b"ok\n")

    def directory(self, site_url, fields, explicit):
        site = explicit or self.relay.site_by_url(urllib.parse.unquote(site_url or ""))
        if site is None:
            self.answer(404, [("x-relay-refused", "unknown site")], b"")
            return
        with self.relay.lock:
            faults = set(site.faults)
            current = site.version(site.current)
            options = dict(site.options)
        if "not-found" in faults or current is None:
            self.answer(404, [], b"")
            return
        client = site.version_by_sha1(fields["ManyVersionSha1"])
        headers = []
        if "bad-server-date" in faults:
            headers.append(("x-tavrel-directory-server-date", "the day after tomorrow"))
        elif "no-server-date" not in faults:
            headers.append(("x-tavrel-directory-server-date", email.utils.formatdate(time.time())))
        headers.append(("x-tavrel-directory-server-site-version", str(current.number)))
        if "no-archive-headers" not in faults:
            base = "http://elsewhere.invalid:9" if "foreign-archive-host" in faults else ""
            full = "/sites/%s/fullsite/%d" % (site.path, current.number)
            headers.append(("x-zivgather-fullsite-url", base + full))
            # The reply announces the archive it serves, a changed one too.
            changes = faults & {"bad-sha1", "oversized-archive"}
            full_size = len(self.served(full, self.read(full), faults)) if changes else self.size_of(full)
            headers.append(("x-zivgather-fullsite-size", str(full_size)))
            if client is not None and client.number < current.number:
                diff = "/sites/%s/diff/%d/%d" % (site.path, current.number, client.number)
                headers.append(("x-zivgather-diffsite-url", base + diff))
                headers.append(("x-zivgather-diffsite-size", str(self.size_of(diff))))
        if options.get("local-addr"):
            headers.append(("x-ziv-http-local-addr", "/sites/%s/files/%d/" % (site.path, current.number)))
        valid = self.headers.get("x_tavrel_client_valid", "").strip().lower() == "true"
        said_version = self.headers.get("x_tavrel_client_site_version", "").strip()
        if valid and client is current and said_version == str(current.number):
            self.answer(200, headers, b"")
            return
        name = str(current.number)
        if "bad-signature" in faults:
            name += ".forged"
        elif "revoked-signer" in faults:
            name += ".revoked"
        body = self.read("/sites/%s/filelist/%s" % (site.path, name))
        self.answer(200, headers, body, truncate="truncate-directory" in faults)

    def size_of(self, path):
        # The stored length, without reading a large archive into memory.
        return os.path.getsize(self.relay.root + path)

    def read(self, path):
        with open(self.relay.root + path, "rb") as f:
            return f.read()

    def file(self, path):
        path = urllib.parse.unquote(path)
        if ".." in path.split("/"):
            self.answer(403, [], b"")
            return
        try:
            body = self.read(path)
        except (FileNotFoundError, IsADirectoryError, NotADirectoryError):
            self.answer(404, [], b"")
            return
        site = self.relay.site_of_file(path)
        faults = set(site.faults) if site else set()
        is_archive = "/fullsite/" in path or "/diff/" in path
        body = self.served(path, body, faults)
        if ("endless-archives" if is_archive else "endless-files") in faults:
            self.endless(body)
            return
        truncate = ("truncate-archives" if is_archive else "truncate-files") in faults
        self.answer(200, [("Content-Type", "application/octet-stream")], body, truncate=truncate)

    @staticmethod
    def served(path, body, faults):
        """The published file as the faults change it."""
        is_archive = "/fullsite/" in path or "/diff/" in path
        if "bad-sha1" in faults:
            if is_archive:
                body = damage_archive(body)
            elif "/files/" in path:
                body = damage(body)
        if "oversized-archive" in faults and "/fullsite/" in path:
            body = oversize_archive(body)
        return body

    def endless(self, body, headers=(("Content-Type", "application/octet-stream"),)):
        """The body without a length, then zeros until ENDLESS_CAP bytes or
        until the client goes away; logged first, as every answer."""
        self.relay.log(self.path, self.raw_head(), 200, len(body))
        self.send_response_only(200)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.close_connection = True
        filler = bytes(65536)
        try:
            self.wfile.write(body)
            sent = len(body)
            while sent < ENDLESS_CAP:
                self.wfile.write(filler)
                sent += len(filler)
            self.wfile.flush()
        except OSError:
            pass
