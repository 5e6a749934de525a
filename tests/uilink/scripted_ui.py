"""The fake UI as a notification program, for the I/O manager's tests (the
mode fake_ui.py takes when its record folder holds a file "ui-script").

Each run takes the next instance number k (the file "starts" counts them)
and, unless "ui-script" holds the word "hold-ready", first sends the
document <UIToClient><ReadyForData></ReadyForData></UIToClient>. Then, until end of file
on its input:
  - every frame it reads is kept as "doc-k-n" and read with xml.dom.minidom;
    the file "messages" gets one line per message element of its root:
        k TAB n TAB name TAB path=value TAB ...
    (paths below the message element joined by "/", the texts of repeated
    paths joined by ",", a "Content" leaf as its length), or one line
    "k TAB n TAB INVALID" for a frame that is not XML, "EMPTY" for a
    zero-length one;
  - every file "out-*" the test drops into the folder is sent as one frame
    (in name order) and renamed "sent-*";
  - a file "die" is renamed "died-k" and the program exits with status 3.
At end of file it writes "eof-k" and exits.
"""
import os
import select
import struct
import sys
from xml.dom import minidom

from fake_ui import send  # the frame writer of the plain fake UI


def replace(folder, name, data):
    temporary = os.path.join(folder, "." + name + ".tmp")
    with open(temporary, "wb") as out:
        out.write(data)
    os.rename(temporary, os.path.join(folder, name))


def leaves(element, path, out):
    children = [n for n in element.childNodes if n.nodeType == n.ELEMENT_NODE]
    if not children:
        text = "".join(getattr(n, "data", "") for n in element.childNodes)
        if path.endswith("Content"):
            text = str(len(text))
        out.setdefault(path, []).append(text.replace("\t", " ").replace("\n", " "))
        return
    for child in children:
        leaves(child, (path + "/" if path else "") + child.tagName, out)


def summary(k, n, body):
    if not body:
        return f"{k}\t{n}\tEMPTY\n"
    try:
        document = minidom.parseString(body)
    except Exception:
        return f"{k}\t{n}\tINVALID\n"
    lines = ""
    for message in document.documentElement.childNodes:
        if message.nodeType != message.ELEMENT_NODE:
            continue
        fields = {}
        for child in message.childNodes:
            if child.nodeType == child.ELEMENT_NODE:
                leaves(child, child.tagName, fields)
        parts = [f"{path}={','.join(values)}" for path, values in fields.items()]
        lines += "\t".join([str(k), str(n), message.tagName] + parts) + "\n"
    return lines


class Reader:
    def __init__(self):
        self.buffer = b""

    def frames(self, data):
        self.buffer += data
        while len(self.buffer) >= 4:
            (length,) = struct.unpack(">I", self.buffer[:4])
            if len(self.buffer) < 4 + length:
                break
            yield self.buffer[4:4 + length]
            self.buffer = self.buffer[4 + length:]


def main(folder):
    with open(os.path.join(folder, "ui-script")) as script:
        words = script.read().split()
    starts_file = os.path.join(folder, "starts")
    k = int(open(starts_file).read()) + 1 if os.path.exists(starts_file) else 1
    replace(folder, "starts", str(k).encode())
    if "hold-ready" not in words:
        send(b"<?xml version=\"1.0\" encoding=\"UTF-8\"?><UIToClient><ReadyForData></ReadyForData></UIToClient>")
    messages_file = os.path.join(folder, "messages")
    reader = Reader()
    n = 0
    while True:
        if os.path.exists(os.path.join(folder, "die")):
            os.rename(os.path.join(folder, "die"), os.path.join(folder, f"died-{k}"))
            os._exit(3)
        for name in sorted(os.listdir(folder)):
            if name.startswith("out-"):
                with open(os.path.join(folder, name), "rb") as frame:
                    send(frame.read())
                os.rename(os.path.join(folder, name), os.path.join(folder, "sent-" + name[4:]))
        ready, _, _ = select.select([0], [], [], 0.01)
        if not ready:
            continue
        data = os.read(0, 1 << 20)
        if not data:
            break
        added = ""
        for body in reader.frames(data):
            n += 1
            replace(folder, f"doc-{k}-{n}", body)
            added += summary(k, n, body)
        if added:
            old = open(messages_file).read() if os.path.exists(messages_file) else ""
            replace(folder, "messages", (old + added).encode())
    replace(folder, f"eof-{k}", b"")
