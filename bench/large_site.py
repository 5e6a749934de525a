#!/usr/bin/env python3
"""The world of FirstReportBench: the demonstration's relay configuration
(tests/demo/demo_site.py) with an action site of many items instead of the
demonstration's three, and the agent's configuration file.

  large_site.py --port N --items N --relay-config OUT.json --client-config OUT.cfg
                --storage DIR --lib DIR --events FILE [--per-file N] [--listen-port N]
                [--report-interval SECONDS] [--guard RELEVANCE]

The site "ActionSite" (path "actionsite") holds the epoch file every report
names and content files of --per-file items each (1,000; the last may hold
fewer), each file signed by the site's owner. Every item is a fixlet whose
guard the engine answers at once ("true", as BackgroundEvaluationBench
makes its site; --guard gives another, e.g. one that asks the process
table): ids 1 to N, so a report covers the whole site once the
reports so far carry a relevance line for each of them. --report-interval
sets the agent's minimum report interval (its own default when not given).
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "demo"))

import demo_site  # noqa: E402

REPORT_INTERVAL = "_ZIVClient_Report_MinimumInterval"


def item(kestle_id, guard):
    return demo_site.crlf(["X-Kestle-Id: %d" % kestle_id, "Subject: Item %d" % kestle_id,
                           "X-Relevant-When: " + guard, "Content-Type: text/plain", "", "body"])


def content_file(first, count, guard):
    text = "Content-Type: multipart/digest; boundary=\"D\"\r\n\r\n"
    for kestle_id in range(first, first + count):
        text += "--D\r\n" + item(kestle_id, guard)
    return text + "--D--\r\n"


def relay_config(port, items, per_file, listen_port, guard):
    config = demo_site.relay_config(port, 4242, listen_port, "/nonexistent")
    files = [{"name": "ActionSiteEpoch.txt", "text": "Sun, 27 Dec 2026 12:00:00 +0000\r\n"}]
    for number, first in enumerate(range(1, items + 1, per_file)):
        count = min(per_file, items + 1 - first)
        files.append({"name": "items%03d.zkm" % number, "text": content_file(first, count, guard), "signed": True})
    config["sites"][0]["versions"] = [{"version": 1, "files": files}]
    return config


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--items", type=int, required=True)
    parser.add_argument("--per-file", type=int, default=1000)
    parser.add_argument("--relay-config", required=True)
    parser.add_argument("--client-config", required=True)
    parser.add_argument("--storage", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--events", required=True, help="the agent's event-message file")
    parser.add_argument("--listen-port", type=int, default=52311, help="the UDP port the agent is told to listen on")
    parser.add_argument("--report-interval", type=int, help="the agent's minimum report interval in seconds")
    parser.add_argument("--guard", default="true", help="every item's relevance clause")
    args = parser.parse_args()
    if args.items < 1 or args.per_file < 1:
        parser.error("--items and --per-file must be at least 1")
    if "\r" in args.guard or "\n" in args.guard:
        parser.error("--guard must be one line")
    with open(args.relay_config, "w", encoding="utf-8") as out:
        json.dump(relay_config(args.port, args.items, args.per_file, args.listen_port, args.guard), out, indent=1)
    with open(args.client_config, "w", encoding="utf-8") as out:
        out.write(demo_site.client_config(args.storage, args.lib, args.events))
        if args.report_interval is not None:
            out.write("\n[%s%s]\nvalue = %d\n" % (demo_site.CLIENT_SECTION, REPORT_INTERVAL, args.report_interval))


if __name__ == "__main__":
    main()
