#!/usr/bin/env python3
"""Python's email package, base64 and quopri as the independent peers of the
MIME readers and decoders.

Each input line is an operation and its operand (bytes in hexadecimal, "-"
for none); each output line is the answer:
  base64 DATA   -> base64.encodebytes(DATA): 76-column lines ending in LF
  qp DATA       -> quopri.encodestring(DATA) (tabs and spaces quoted at line
                   ends only; soft line breaks "=" LF past 76 columns)
  header DATA   -> email.header.decode_header(DATA) as runs "charset:hex"
                   joined by "|" (charset "-" for plain text; adjacent runs
                   of one charset joined, as decode_header does)
  multipart SEED -> a random multipart message made by the email generator
                   (nested multiparts, text and base64 parts, LF or CR LF
                   line breaks by seed), then, parsed back by BytesParser,
                   each leaf part's content type and raw payload:
                   "MESSAGEHEX type:hex type:hex ..."
"""
import base64
import email
import email.header
import email.policy
import quopri
import random
import sys
from email.generator import BytesGenerator
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from io import BytesIO


def unhex(field):
    return b"" if field == "-" else bytes.fromhex(field)


def tohex(data):
    return data.hex() if data else "-"


def header_runs(data):
    text = data.decode("latin-1")
    runs = []
    for word, charset in email.header.decode_header(text):
        if isinstance(word, str):
            word = word.encode("latin-1")
        runs.append("%s:%s" % (charset.lower() if charset else "-", tohex(word)))
    return "|".join(runs)


WORDS = ["alpha", "beta", "gamma", "--", "-- not a boundary", "", "x=y", "tail  ", "\t tab"]


def random_text(rng):
    lines = [" ".join(rng.choice(WORDS) for _ in range(rng.randrange(0, 6))) for _ in range(rng.randrange(0, 8))]
    text = "\n".join(lines)
    if rng.random() < 0.5:
        text += "\n"
    return text


def random_part(rng, depth):
    kind = rng.random()
    if depth < 3 and kind < 0.25:
        outer = MIMEMultipart(rng.choice(["mixed", "alternative", "related"]))
        for _ in range(rng.randrange(1, 4)):
            outer.attach(random_part(rng, depth + 1))
        return outer
    if kind < 0.6:
        return MIMEText(random_text(rng), "plain", "us-ascii")
    blob = bytes(rng.randrange(256) for _ in range(rng.randrange(0, 300)))
    return MIMEApplication(blob, "octet-stream")


def multipart(seed):
    rng = random.Random(seed)
    top = MIMEMultipart("mixed")
    top["Subject"] = "fixture %d" % seed
    for _ in range(rng.randrange(1, 5)):
        top.attach(random_part(rng, 1))
    if rng.random() < 0.5:
        top.preamble = "preamble line"
    if rng.random() < 0.5:
        top.epilogue = "epilogue line"
    policy = email.policy.SMTP if seed % 2 else email.policy.compat32
    out = BytesIO()
    BytesGenerator(out, policy=policy).flatten(top)
    data = out.getvalue()
    parsed = email.message_from_bytes(data)
    answers = [data.hex()]
    for part in parsed.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=False).encode("ascii", "surrogateescape")
        answers.append("%s:%s" % (part.get_content_type(), tohex(payload)))
    return " ".join(answers)


def answer(op, operand):
    if op == "multipart":
        return multipart(int(operand))
    data = unhex(operand)
    if op == "base64":
        return tohex(base64.encodebytes(data))
    if op == "qp":
        return tohex(quopri.encodestring(data))
    if op == "header":
        return header_runs(data)
    raise SystemExit("unknown operation " + op)


for line in sys.stdin:
    fields = line.split()
    if fields:
        print(answer(fields[0], fields[1] if len(fields) > 1 else "-"))
