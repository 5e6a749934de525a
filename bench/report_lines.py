"""The Python peer of ReportFileBench: writes the same report lines.

Usage: report_lines.py OUT RESULTS ITEMS
Writes the file header, a block of ITEMS item lines ("+" or "-" and the id,
as the benchmark makes them), a results block with every line of RESULTS,
and the closing line, each line written on its own, to OUT; prints the
seconds the writing took (interpreter start-up not counted).
"""
import sys
import time

out_path, results_path, items = sys.argv[1], sys.argv[2], int(sys.argv[3])
start = time.perf_counter()
with open(out_path, "w", newline="") as out, open(results_path, "r", newline="") as results:
    for name, value in (("ResultsMessageVersion", "1.4"), ("ComputerID", "1234567"), ("ComputerName", "bench"),
                        ("ActionSiteEpoch", "epoch"), ("Date", "Tue, 02 Jun 2026 08:00:00 +0000"),
                        ("ReportSequenceRangeStart", "5"), ("ReportSequenceRangeEnd", "9"), ("Charset", "UTF-8")):
        out.write("%s: %s\r\n" % (name, value))
    out.write("\r\n")
    for name, value in (("SiteName", "actions"), ("SiteVersion", "12"), ("SiteURL", "http://relay.example/actions"),
                        ("SiteType", "Kestle")):
        out.write("%s: %s\r\n" % (name, value))
    out.write("\r\n")
    for i in range(1, items + 1):
        out.write("%s%d\r\n" % ("+" if i % 3 == 0 else "-", i * 7919))
    out.write("===\r\n")
    for name, value in (("SiteName", "actions"), ("SiteVersion", "12"), ("SiteURL", "http://relay.example/actions"),
                        ("SiteType", "Questions"), ("SiteSubType", "RetrievedProperties")):
        out.write("%s: %s\r\n" % (name, value))
    out.write("\r\n")
    for line in results:
        out.write(line)
    out.write("===\r\n")
print("%.6f" % (time.perf_counter() - start))
