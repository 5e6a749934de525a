"""The Python peer of ComplianceDocumentsBench: ElementTree reads the same
64 KiB request and writes the same 1,000-item response.

Usage: compliance_documents.py REQUEST RESPONSEDIR ITEMS ROUNDS MODE
MODE "files": parse REQUEST from its file, build the response and write it
to RESPONSEDIR/responseTemp.xml, flushed to the disk, renamed over
response.xml (what the agent does); MODE "memory": the same on bytes in
memory. Prints the mean seconds of one round (start-up not counted).
"""
import os
import sys
import time
import xml.etree.ElementTree as ET

request_path, response_dir, items, rounds, mode = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
request_bytes = open(request_path, "rb").read()


def one_round():
    if mode == "files":
        root = ET.parse(request_path).getroot()
    else:
        root = ET.fromstring(request_bytes)
    fields = {child.tag: child.text or "" for child in root}
    assert fields["RequestType"] == "Open" and len(fields["RequestURL"]) > 30000
    response = ET.Element("ZIVClientComplianceResponse", Version="1.0")
    ET.SubElement(response, "ResponseType").text = "Progress"
    ET.SubElement(response, "ResponseProgressState").text = "1"
    ET.SubElement(response, "ResponseProgressError").text = "0"
    ET.SubElement(response, "ResponseProgressPercent").text = "0"
    for i in range(items):
        item = ET.SubElement(response, "ResponseItem")
        ET.SubElement(item, "Designator").text = "Designator %d" % i
        ET.SubElement(item, "Result").text = "value <%d> & more" % i
        ET.SubElement(item, "Description").text = "A compliance check of the settings"
        ET.SubElement(item, "Comment").text = "comment"
    ET.indent(response, space="\t")
    text = b'<?xml version="1.0"?>\n' + ET.tostring(response)
    text = text.replace(b"\n", b"\r\n")
    if mode == "files":
        temporary = os.path.join(response_dir, "responseTemp.xml")
        with open(temporary, "wb") as out:
            out.write(text)
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, os.path.join(response_dir, "response.xml"))
    return text


one_round()
start = time.perf_counter()
for _ in range(rounds):
    one_round()
print((time.perf_counter() - start) / rounds)
