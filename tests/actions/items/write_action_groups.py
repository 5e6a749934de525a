"""Writes content items carrying group headers, one after the other in one
file, with Python's email generator, and prints one line per item: its
name, the offset of its first byte and the offset after its last.

    write_action_groups.py OUTPUT
"""
import email.generator
import email.policy
import io
import sys
from email.mime.application import MIMEApplication
from email.mime.message import MIMEMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

# CR LF lines and no folding: each header value arrives on one line.
POLICY = email.policy.SMTP.clone(max_line_length=0)
ACTION_TYPE = "application/x-tavrel-itclient-action"
LONG_START_TIME = "Mon, 15 Jan 2024 10:30:45 +0100 (a comment past 32 bytes)"
LONG_NAME = "Install the update " + "and then restart " * 8


def script():
    return MIMEText("// the action script\nrelay send\n", policy=POLICY)


def action():
    item = MIMEMultipart("related", type=ACTION_TYPE, policy=POLICY)
    item["Subject"] = "a 7.0-format action"
    item["Action-Retry-Limit"] = " 3 "
    item["Action-Try-Limit"] = "3a"
    item["Action-Retry-Delay"] = "2 Hours"
    item["Action-Time-Range"] = "08:00:00 - 17:00:00"
    item["Action-Start-Time"] = LONG_START_TIME
    item["Action-UI-Name"] = LONG_NAME
    item["Action-UI-Remote-Consoles"] = "1"
    item["Action-UI-Autorun-Seconds"] = ""
    item["X-Not-A-Group-Header"] = "ignored"
    item.attach(script())
    return item


def mixed_case_action():
    item = MIMEMultipart("related", type="Application/X-Tavrel-ItClient-Action", policy=POLICY)
    item["action-retry-limit"] = "4294967296"
    item["ACTION-TRY-LIMIT"] = "0"
    item["Action-Active-User-Requirement"] = "RequireUser"
    item.attach(script())
    return item


def group():
    item = MIMEMultipart("digest", policy=POLICY)
    item["Subject"] = "an action group"
    item["Action-Activation-Constraint"] = 'world "color" = "blue"'
    item["Locking-Exempt"] = "0"
    item["Action-Day-Of-Week-Constraint"] = "Mon Wed Fri"
    for number in (1, 2):
        member = MIMEMultipart("related", type=ACTION_TYPE, policy=POLICY)
        member["Action-Retry-Limit"] = str(number * 10)
        member.attach(script())
        item.attach(MIMEMessage(member, policy=POLICY))
    return item


def octet_stream():
    item = MIMEApplication(b"\x00\x01binary", "octet-stream", policy=POLICY)
    item["Action-Retry-Limit"] = "3"
    return item


def other_related():
    item = MIMEMultipart("related", type="text/html", policy=POLICY)
    item["Action-Retry-Limit"] = "3"
    item.attach(script())
    return item


def flatten(item):
    out = io.BytesIO()
    email.generator.BytesGenerator(out, policy=POLICY).flatten(item)
    return out.getvalue()


def main():
    items = [
        ("action", action()),
        ("mixed-case-action", mixed_case_action()),
        ("group", group()),
        ("octet-stream", octet_stream()),
        ("other-related", other_related()),
    ]
    content = b""
    lines = []
    for name, item in items:
        begin = len(content)
        content += flatten(item)
        lines.append("%s %d %d" % (name, begin, len(content)))
        # Bytes between the items belong to none of them.
        content += b"\r\n--between--\r\n"
    with open(sys.argv[1], "wb") as out:
        out.write(content)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
