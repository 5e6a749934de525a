"""Prints the text of a posted report: a compressed container (what an
encrypted report holds once decrypted) inflated by the test relay's own
reader, any other body as it is. Usage: report_body.py FILE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "relay"))
import archive  # noqa: E402

with open(sys.argv[1], "rb") as f:
    data = f.read()
if data.startswith(archive.SIGNATURE):
    data = archive.uncontainer(data)
sys.stdout.write(data.decode("latin-1"))
