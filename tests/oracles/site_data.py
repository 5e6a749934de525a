"""Writes a site data file ("SiteData") of any version the agent reads, with
struct, independently of the agent.

Reads one JSON object on standard input and writes the file named by the
first argument. Keys (all optional but "version"):
  version      "1.0.5" .. "1.1.2"
  type, url, from, many_version (texts; many_version is written only for
               1.1.0 and later)
  order_key, start, last_gather, last_scheduled, option, user_repeat,
  publisher_repeat, site_version, passes, last_sync, reserved, failures,
  back_off     (integers; times in whole seconds)
  processing   microseconds, written little-endian
  files        a list of {"name", "length", "mtime", "flags", and either
               "fingerprints": [[w0, w1, w2, w3], ...] (side-lined, flags bit 1)
               or "ids": [...] (one notation record per id in the version's
               record layout, with "item_flags" and "action" flags)}
  tail         "counted" (the default: ">LastCountedtag", the time, ">End"),
               "end" (">End" right after the content-file block) or "none"
  last_counted whole seconds
  header       replaces ">VornixClient Site Data File"
Prints the byte offset at which the content-file block begins.
"""
import json
import struct
import sys

LAYOUTS = {
    "1.0.5": 0, "1.0.6": 0, "1.0.7": 0, "1.0.8": 1, "1.0.9": 2,
    "1.1.0": 2, "1.1.1": 3, "1.1.2": 4,
}
WITH_MANY_VERSION = {"1.1.0", "1.1.1", "1.1.2"}


def record(text):
    data = text.encode("latin-1")
    return b"[" + struct.pack(">I", len(data) + 1) + b"]" + data + b"\0"


def notation(layout, index, ident, flags=0x10, action=1):
    """One stored record of the layout: the item flags (0x10: a leaf), the
    item's range [index * 100, index * 100 + 50), parent offset 0, the id,
    four dates and the action flags (one byte in layouts 0 to 2)."""
    start, end = index * 100, index * 100 + 50
    dates = struct.pack(">IIII", 1000 + index, 0, 2000 + index, 0)
    if layout == 0:
        # one flag byte and three zero bytes, the range, a zero word, the id as u32
        head = struct.pack(">B3xIII", flags, start, end, 0) + b"\0" * 4 + struct.pack(">I", ident)
    elif layout == 1:
        head = struct.pack(">IIIII", flags, start, end, 0, ident)
    else:
        head = struct.pack(">IIIIQ", flags, start, end, 0, ident)
    body = head + dates
    if layout == 1:
        body += b"\0" * 4  # bytes 36-39 unused
    size = {0: 80, 1: 80, 2: 80, 3: 96, 4: 104}[layout]
    if layout == 4:
        # report sequence, the zero word, then the 56-byte action-state block
        body += struct.pack(">II", 0, 0) + struct.pack(">H", action)
    elif layout == 3:
        body += struct.pack(">H", action)
    else:
        body += struct.pack(">B", action & 0xFF)
    return body + b"\0" * (size - len(body))


def main():
    spec = json.load(sys.stdin)
    version = spec["version"]
    layout = LAYOUTS.get(version, 4)
    out = bytearray()
    out += record(spec.get("header", ">VornixClient Site Data File"))
    out += record(">Version " + version)
    out += record(spec.get("type", ">Kestle Remote Site"))
    out += record(spec.get("url", "http://relay.example:52311/cgi-bin/site"))
    out += struct.pack(">I", spec.get("order_key", 0))
    out += record(spec.get("from", ""))
    for key in ("start", "last_gather", "last_scheduled"):
        out += struct.pack(">I", spec.get(key, 0))
    out += struct.pack(">III", spec.get("option", 0), spec.get("user_repeat", 86400),
                       spec.get("publisher_repeat", 86400))
    out += struct.pack(">I", spec.get("site_version", 0))
    if version in WITH_MANY_VERSION:
        out += record(spec.get("many_version", ""))
    out += struct.pack("<q", spec.get("processing", 0))
    out += struct.pack(">IBBII", spec.get("passes", 0), spec.get("last_sync", 1), spec.get("reserved", 0),
                       spec.get("failures", 0), spec.get("back_off", 0))
    block = len(out)
    files = spec.get("files", [])
    out += struct.pack(">I", len(files))
    for f in files:
        out += record(f["name"])
        out += struct.pack(">III", f.get("length", 0), f.get("mtime", 0), f.get("flags", 1))
        if "fingerprints" in f:
            out += struct.pack(">I", len(f["fingerprints"]))
            for words in f["fingerprints"]:
                out += struct.pack(">IIII", *words)
        else:
            ids = f.get("ids", [])
            out += struct.pack(">I", len(ids))
            for index, ident in enumerate(ids):
                out += notation(layout, index, ident, f.get("item_flags", 0x10), f.get("action", 1))
    tail = spec.get("tail", "counted")
    if tail == "counted":
        out += record(">LastCountedtag") + struct.pack(">I", spec.get("last_counted", 0)) + record(">End")
    elif tail == "end":
        out += record(">End")
    with open(sys.argv[1], "wb") as f:
        f.write(out)
    print(block)


main()
