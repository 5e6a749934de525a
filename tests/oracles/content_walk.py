#!/usr/bin/env python3
"""Content files (".zkm") and Python's email package as the independent
walker of their nesting.

  content_walk.py make SEED ITEMS   -> a random content file of about ITEMS
                                       items on standard output: groups
                                       (multipart/digest) nested at least
                                       three deep, empty groups, signed
                                       groups, digest parts without a
                                       content type (message/rfc822), and
                                       leaves of several types; CR LF breaks
  content_walk.py walk              -> standard input parsed by
                                       email.message_from_bytes and walked in
                                       pre-order, one line per message:
                                       "INDEX PARENT ID LEAF" (PARENT is the
                                       index itself for the outermost
                                       message, ID the x-kestle-id or "-",
                                       LEAF 1 or 0)

Containers are multipart/digest, message/rfc822 and multipart/signed (of
which only the first part is read); every other type is a leaf.
"""
import email
import email.policy
import random
import sys

CONTAINERS = ("multipart/digest", "message/rfc822", "multipart/signed")


class Maker:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.next_id = 1
        self.boundaries = 0

    def item_id(self):
        self.next_id += 1
        return self.next_id

    def boundary(self):
        self.boundaries += 1
        return "=_b%d_" % self.boundaries

    def leaf(self, in_digest):
        kind = self.rng.randrange(6)
        lines = []
        if kind == 0 and in_digest:
            # No content type: a message/rfc822 part around one message.
            lines.append("X-Kestle-Id: %d" % self.item_id())
            lines.append("")
            lines.extend(self.leaf_lines(False))
            return lines
        return self.leaf_lines(in_digest)

    def leaf_lines(self, in_digest):
        kind = self.rng.randrange(4)
        header = ["X-Kestle-Id: %d" % self.item_id(), "Subject: item %d" % self.next_id,
                  "X-Relevant-When: true"]
        if kind == 0:
            header.append("Content-Type: text/plain")
            body = ["some text", "", "--not-a-boundary", "more"]
        elif kind == 1:
            b = self.boundary()
            header.append('Content-Type: multipart/related; type="application/x-tavrel-itclient-analysis";')
            header.append(' boundary="%s"' % b)
            body = ["--" + b, "Content-Type: text/plain", "", "part", "--" + b + "--"]
        elif kind == 2:
            header.append("Content-Type: application/x-tavrel-itclient-action")
            body = ["action line"]
        else:
            header.append("Content-Type: text/plain; charset=us-ascii")
            body = []
        return header + [""] + body

    def group(self, depth, budget, signed_ok=True):
        """A multipart/digest group of about budget items, nested below depth."""
        b = self.boundary()
        lines = ["X-Kestle-Id: %d" % self.item_id(), "Subject: group",
                 'Content-Type: multipart/digest; boundary="%s"' % b, "", "preamble"]
        count = 0 if self.rng.random() < 0.15 else self.rng.randrange(1, 6)
        for _ in range(count):
            if budget[0] <= 0:
                break
            budget[0] -= 1
            lines.append("--" + b)
            r = self.rng.random()
            if depth < 4 and r < 0.3:
                lines.extend(self.group(depth + 1, budget))
            elif depth < 4 and r < 0.38 and signed_ok:
                lines.extend(self.signed(depth + 1, budget))
            else:
                lines.extend(self.leaf(True))
        lines.append("--" + b + "--")
        lines.append("epilogue")
        return lines

    def signed(self, depth, budget):
        b = self.boundary()
        lines = ["X-Kestle-Id: %d" % self.item_id(),
                 'Content-Type: multipart/signed; protocol="application/pkcs7-signature"; micalg=sha1;',
                 ' boundary="%s"' % b, "", "--" + b]
        lines.extend(self.group(depth, budget, signed_ok=False))
        lines.extend(["--" + b, "Content-Type: application/pkcs7-signature", "",
                      "c2lnbmF0dXJl", "--" + b + "--"])
        return lines

    def file(self, items):
        b = self.boundary()
        lines = ['Content-Type: multipart/digest; boundary="%s"' % b, "", ""]
        budget = [items]
        while budget[0] > 0:
            budget[0] -= 1
            lines.append("--" + b)
            r = self.rng.random()
            if r < 0.25:
                lines.extend(self.deep_group(3, budget))
            elif r < 0.5:
                lines.extend(self.group(1, budget))
            else:
                lines.extend(self.leaf(True))
        lines.append("--" + b + "--")
        return "\r\n".join(lines) + "\r\n"

    def deep_group(self, levels, budget):
        """Groups nested exactly levels deep, each holding one leaf before the
        next level and one after it, so the next item after each inner group
        belongs to the enclosing one."""
        b = self.boundary()
        lines = ["X-Kestle-Id: %d" % self.item_id(), 'Content-Type: multipart/digest; boundary="%s"' % b, ""]
        lines.append("--" + b)
        lines.extend(self.leaf(True))
        lines.append("--" + b)
        if levels > 1:
            lines.extend(self.deep_group(levels - 1, budget))
        else:
            lines.extend(["X-Kestle-Id: %d" % self.item_id(), 'Content-Type: multipart/digest; boundary="empty"',
                          "", "--empty--"])
        lines.append("--" + b)
        lines.extend(self.leaf(True))
        lines.append("--" + b + "--")
        return lines


def children(message):
    kind = message.get_content_type()
    if kind not in CONTAINERS:
        return []
    payload = message.get_payload()
    if not isinstance(payload, list):
        return []
    if kind == "multipart/signed":
        return payload[:1]
    return payload


def walk(data):
    out = []

    def visit(message, parent):
        index = len(out)
        out.append(None)
        kind = message.get_content_type()
        ident = message.get("x-kestle-id", "-").strip() or "-"
        out[index] = "%d %d %s %d" % (index, index if parent is None else parent, ident,
                                       0 if kind in CONTAINERS else 1)
        for child in children(message):
            visit(child, index)

    visit(email.message_from_bytes(data, policy=email.policy.compat32), None)
    return out


def main():
    if sys.argv[1] == "make":
        sys.stdout.buffer.write(Maker(int(sys.argv[2])).file(int(sys.argv[3])).encode("ascii"))
    elif sys.argv[1] == "walk":
        for line in walk(sys.stdin.buffer.read()):
            print(line)
    else:
        sys.exit("unknown mode " + sys.argv[1])


main()
