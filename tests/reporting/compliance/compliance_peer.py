"""Python's side of the compliance file exchange, written from the
interface's description: ElementTree reads documents our agent wrote and
writes request files, and `request` plays a whole requester exchange.

  compliance_peer.py dump FILE              the document as lines "tag\ttext"
  compliance_peer.py write-request DIR TYPE URL DOC FLAGS
  compliance_peer.py request REQDIR RESPDIR TYPE URL DOC FLAGS
      writes the request, then waits as ClientComplianceIO does (1, 2, 4,
      3 s) for the request to go and a whole response to appear; prints
      "rc\tstate\terror\tpercent\ttype" and one "item\t..." line per item
  compliance_peer.py hold-lock FILE         locks FILE with fcntl.lockf,
                                            prints "locked", holds it until killed
"""
import fcntl
import os
import sys
import time
import xml.etree.ElementTree as ET


def dump(path):
    root = ET.parse(path).getroot()
    print("root\t%s\t%s" % (root.tag, root.get("Version")))
    for child in root:
        if len(child):
            print("%s\t%s" % (child.tag, "\t".join(c.text or "" for c in child)))
        else:
            print("%s\t%s" % (child.tag, child.text or ""))


def write_request(directory, kind, url, doc, flags):
    root = ET.Element("ZIVClientComplianceRequest", Version="1.0")
    ET.SubElement(root, "RequestType").text = kind
    if kind == "Open":
        ET.SubElement(root, "RequestURL").text = url
        ET.SubElement(root, "RequestDOC").text = doc
        ET.SubElement(root, "RequestFlags").text = flags
    temporary = os.path.join(directory, "requestTemp.xml")
    ET.ElementTree(root).write(temporary, xml_declaration=True, encoding="utf-8")
    os.replace(temporary, os.path.join(directory, "request.xml"))


def read_response(directory):
    root = ET.parse(os.path.join(directory, "response.xml")).getroot()
    if root.tag != "ZIVClientComplianceResponse":
        raise ValueError("foreign root")
    fields = {"ResponseType": None, "ResponseProgressState": "2",
              "ResponseProgressError": "0", "ResponseProgressPercent": "0"}
    items = []
    for child in root:
        if child.tag == "ResponseItem":
            items.append([child.findtext(n) or "" for n in ("Designator", "Result", "Description", "Comment")])
        elif child.tag in fields:
            fields[child.tag] = (child.text or "").strip()
    if fields["ResponseType"] not in ("Open", "Close", "Progress"):
        raise ValueError("no type")
    return fields, items


def request(request_dir, response_dir, kind, url, doc, flags):
    """ClientComplianceIO: waits of 1, 2, 4 ... s, never beyond 10 s in all."""
    try:
        write_request(request_dir, kind, url, doc, flags)
    except OSError:
        print("-17")
        return
    request_path = os.path.join(request_dir, "request.xml")
    total, step, read_tried = 0, 1000, False
    while True:
        pause = min(step, 10000 - total)
        time.sleep(pause / 1000.0)
        total += pause
        step *= 2
        if os.path.exists(request_path):
            if total >= 10000:
                print("-7" if read_tried else "-3")
                return
            continue
        try:
            fields, items = read_response(response_dir)
        except (OSError, ET.ParseError, ValueError):
            read_tried = True
            if total >= 10000:
                print("-7")
                return
            continue
        print("0\t%s\t%s\t%s\t%s" % (fields["ResponseProgressState"], fields["ResponseProgressError"],
                                     fields["ResponseProgressPercent"], fields["ResponseType"]))
        for item in items:
            print("item\t" + "\t".join(item))
        return


def hold_lock(path):
    with open(path, "a+") as handle:
        fcntl.lockf(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        print("locked", flush=True)
        time.sleep(3600)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "dump":
        dump(sys.argv[2])
    elif command == "write-request":
        write_request(*sys.argv[2:7])
    elif command == "request":
        request(*sys.argv[2:9])
    elif command == "hold-lock":
        hold_lock(sys.argv[2])
