"""The texts the relay publishes: mastheads and site file lists.

Masthead: a multipart/related message of type
"Application/x-Kestle-Site-Masthead" whose header fields declare the site
and whose text/plain parts carry the operator list (Content-ID
"Operator-List"), the encryption certificate (Content-ID
"Encryption-Certificate") and a description; it is signed as
multipart/signed by the site owner.

File list: a multipart/x-directory2 message whose header fields describe
the site version and its archives and whose text/plain parts hold one
entry each ("url", "name", "type", "modified", "size", "sha1",
"creation-versions", "modification-versions"); signed the same way.

Every signed text carries the field "x-relay-note: signed"; the
bad-signature fault swaps it for "x-relay-note: forged" (same length) after
signing, so the signature no longer matches.
"""
import email.utils
import hashlib
import urllib.parse

SIGNED_NOTE = b"x-relay-note: signed"
FORGED_NOTE = b"x-relay-note: forged"


def rfc822_date(seconds):
    return email.utils.formatdate(seconds, localtime=False, usegmt=False)


def version_text(parts):
    """The many-part version's text: parts joined by ',' without trailing zeros."""
    parts = list(parts)
    while parts and parts[-1] == 0:
        parts.pop()
    return ",".join(str(p) for p in parts)


def version_sha1(parts):
    return hashlib.sha1(version_text(parts).encode("ascii")).hexdigest()


def masthead_text(fields, operator_list=None, encryption_certificate=None, description="Test site"):
    boundary = "masthead-part-boundary"
    lines = ['Content-Type: multipart/related; type="Application/x-Kestle-Site-Masthead"; boundary="%s"'
             % boundary]
    lines += ["%s: %s" % (name, value) for name, value in fields]
    lines.append(SIGNED_NOTE.decode())
    lines.append("")
    parts = []
    if operator_list is not None:
        parts.append(("Content-Type: text/plain\nContent-ID: Operator-List", operator_list))
    if encryption_certificate is not None:
        parts.append(("Content-Type: text/plain\nContent-ID: Encryption-Certificate", encryption_certificate))
    parts.append(("Content-Type: text/plain", description))
    for head, body in parts:
        lines.append("--" + boundary)
        lines.append(head)
        lines.append("")
        lines.append(body.rstrip("\n"))
    lines.append("--%s--" % boundary)
    return ("\n".join(lines) + "\n").encode("utf-8")


def file_list_text(headers, entries):
    """headers: (name, value) pairs; entries: dicts of the entry fields, in order."""
    boundary = "file-list-part-boundary"
    lines = ["MIME-Version: 1.0",
             'Content-Type: multipart/x-directory2; boundary="%s"' % boundary]
    lines += ["%s: %s" % (name, value) for name, value in headers]
    lines.append(SIGNED_NOTE.decode())
    lines.append("")
    for entry in entries:
        lines.append("--" + boundary)
        lines.append("Content-Type: text/plain")
        lines.append("")
        lines += ["%s: %s" % (name, value) for name, value in entry.items()]
    lines.append("--%s--" % boundary)
    return ("\n".join(lines) + "\n").encode("latin-1")


def quote_name(name):
    """The "name" field form: every byte but a letter, digit or "._-" as %XX."""
    return urllib.parse.quote(name.encode("latin-1"), safe="._-")


def forge(signed):
    """The signed message with its signed part changed after signing."""
    if SIGNED_NOTE not in signed:
        raise ValueError("no note to forge")
    return signed.replace(SIGNED_NOTE, FORGED_NOTE, 1)
