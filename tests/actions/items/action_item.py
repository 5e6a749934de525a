#!/usr/bin/env python3
"""Writes a content item with an action part through Python's email
generator, the independent writer of the fixtures of the action header
reader.

Standard input: JSON {"fields": [[name, value], ...], "script": text}. The
action part carries the fields in that order (names as given, repeats kept)
and the script as its body; the item is a multipart/related message with a
text/plain description part first and the action part second, CR LF line
breaks, no folding of long values. The item goes to the file named by the
first argument; standard output is "START END": the byte range of the action
part in it (its first header byte up to the line break before the next
boundary line).
"""
import json
import sys
from email.generator import BytesGenerator
from email.message import Message
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.policy import compat32
from io import BytesIO

POLICY = compat32.clone(linesep="\r\n", max_line_length=0)


def flatten(message):
    out = BytesIO()
    BytesGenerator(out, mangle_from_=False, policy=POLICY).flatten(message)
    return out.getvalue()


def main():
    request = json.load(sys.stdin)
    action = Message()
    for name, value in request["fields"]:
        action[name] = value  # appends: repeated names stay repeated
    action.set_payload(request["script"])

    item = MIMEMultipart("related", boundary="ItemBoundary")
    item["X-Kestle-Id"] = "42"
    item.attach(MIMEText("The description.\r\n", "plain"))
    item.attach(action)

    whole = flatten(item)
    part = flatten(action)
    start = whole.index(part)
    with open(sys.argv[1], "wb") as file:
        file.write(whole)
    print(start, start + len(part))


if __name__ == "__main__":
    main()
