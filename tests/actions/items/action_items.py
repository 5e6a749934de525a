#!/usr/bin/env python3
"""Python's email generator as the independent writer of action items.

  action_items.py KIND CONTENT_FILE
writes a content file holding one other item and then the item of the kind
(made by email.generator.BytesGenerator with CR LF line breaks), and prints
lines "NAME START END": "item" the item's byte range in the file, "top" the
item's body start and its end, for the N-th part (from 1) "bodyN" its body
range and "partN" its first header line and body start ("body0" the body of
a single-body item), all but "item" counted from the item's first byte. A body's range is where the
generator put that body's text (every body text is unique in the item); its
end is where the line break before the next delimiter begins.

Kinds:
  related      subject, a text/plain description, one action part
  related2     the same and a shell part
  actiononly   subject and one action part, no description
  newstyle     a related analysis: type="application/x-tavrel-itclient-analysis"
  template     description, action part, analysis template, another action part
  octet        an application/octet-stream body
  image        description, action part, an image/gif part
  oldanalysis  description, an application/x-tavrel-itclient-analysis part
  mixed        multipart/mixed with parts A and B
  text         a single text/plain body
  leaf         description, action part, shell part
  shellfirst   description, shell part, action part
  dashes       description quoting a part (lines that begin with "--"),
               a shell part and no action part
"""
import sys
from email.generator import BytesGenerator
from email.message import Message
from email.policy import compat32
from io import BytesIO

LINESEP = "\r\n"


def part(content_type, body, **fields):
    message = Message()
    message["Content-Type"] = content_type
    for name, value in fields.items():
        message[name.replace("_", "-")] = value
    message.set_payload(body)
    return message


def multipart(subtype, parts, subject=None, type_parameter=None):
    message = Message()
    if subject is not None:
        message["Subject"] = subject
    message["MIME-Version"] = "1.0"
    message["Content-Type"] = "multipart/" + subtype
    if type_parameter is not None:
        message.set_param("type", type_parameter)
    for each in parts:
        message.attach(each)
    return message


DESCRIPTION = part("text/plain", "Installs the patch.\r\n", Subject="About the patch")
ACTION = part("application/x-Tavrel-ItClient-Action", "action one\r\n", Subject="Action one",
              Content_ID=" \t<act1@items>\t ")
SHELL = part("application/x-Kestle-Windows-Shell", "echo shell\r\n", Content_ID="<shell@items>")


def kind_item(kind):
    if kind == "related":
        return multipart("related", [DESCRIPTION, ACTION], subject="Patch one")
    if kind == "actiononly":
        return multipart("related", [ACTION], subject="Bare action")
    if kind == "related2":
        return multipart("related", [DESCRIPTION, ACTION, SHELL], subject="Patch one")
    if kind == "newstyle":
        return multipart("related", [ACTION], subject="Analysis one",
                         type_parameter="application/x-tavrel-itclient-analysis")
    if kind == "template":
        later = part("application/x-Tavrel-ItClient-Action", "action two\r\n")
        templ = part("application/x-Tavrel-Analysis-Template", "template body\r\n")
        return multipart("related", [DESCRIPTION, ACTION, templ, later], subject="Template one")
    if kind == "octet":
        message = part("application/octet-stream", "opaque bytes\r\n", Subject="Opaque")
        return message
    if kind == "image":
        return multipart("related", [DESCRIPTION, ACTION, part("image/gif", "GIF89a\r\n")], subject="Image")
    if kind == "oldanalysis":
        inner = part("application/x-Tavrel-ItClient-Analysis", "analysis body\r\n")
        return multipart("related", [DESCRIPTION, inner], subject="Old analysis")
    if kind == "mixed":
        a = part("text/plain", "part A text\r\n")
        b = part("application/x-Tavrel-ItClient-Action", "part B text\r\n", Subject="Part B")
        return multipart("mixed", [a, b], subject="Mixed one")
    if kind == "text":
        return part("text/plain", "plain text body\r\n", Subject="Plain one")
    if kind == "leaf":
        return multipart("related", [DESCRIPTION, ACTION, SHELL], subject="Leaf")
    if kind == "shellfirst":
        return multipart("related", [DESCRIPTION, SHELL, ACTION], subject="Leaf")
    if kind == "dashes":
        quoted = part("text/plain", "A part looks like this:\r\n--example\r\n"
                      "Content-Type: application/x-Tavrel-ItClient-Action\r\n\r\nquoted action\r\n"
                      "--example--\r\n")
        return multipart("related", [quoted, SHELL], subject="Dashes")
    raise SystemExit("unknown kind " + kind)


def flatten(message):
    out = BytesIO()
    BytesGenerator(out, policy=compat32.clone(linesep=LINESEP)).flatten(message)
    return out.getvalue()


def body_ranges(item, message):
    """The body range of every part of the item, found by its text, and
    where the part begins: after the delimiter line before it."""
    if not message.is_multipart():
        text = message.get_payload().encode("ascii")
        return [("body0", item.find(text), item.find(text) + len(text))]
    delimiter = ("--" + message.get_boundary() + LINESEP).encode("ascii")
    ranges = []
    for index, each in enumerate(message.get_payload(), start=1):
        text = each.get_payload().encode("ascii")
        start = item.find(text)
        if start < 0 or item.find(text, start + 1) >= 0:
            raise SystemExit("body text of part %d is not unique" % index)
        ranges.append(("body%d" % index, start, start + len(text)))
        ranges.append(("part%d" % index, item.rfind(delimiter, 0, start) + len(delimiter), start))
    return ranges


def main():
    kind, path = sys.argv[1], sys.argv[2]
    message = kind_item(kind)
    item = flatten(message)
    other = b"X-Kestle-Id: 1" + LINESEP.encode() * 2 + b"another item" + LINESEP.encode()
    with open(path, "wb") as out:
        out.write(other + item + b"trailing bytes of the next item")
    print("item %d %d" % (len(other), len(other) + len(item)))
    blank = (LINESEP * 2).encode()
    print("top %d %d" % (item.index(blank) + len(blank), len(item)))
    for name, start, end in body_ranges(item, message):
        print("%s %d %d" % (name, start, end))


if __name__ == "__main__":
    main()
