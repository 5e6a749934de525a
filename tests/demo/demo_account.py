#!/usr/bin/env python3
"""The demonstration's account: what the agent did, read from its client log
(the day files "YYYYMMDD.log" of the log directory) and from the test
relay's work directory (requests.log and the reports it kept).

  demo_account.py --logs DIR --relay DIR [--ready] [--stopped [--sigterm HH:MM:SS]]

Without --ready it prints the account, one line per event, and exits 1 when
an event the demonstration is there to show is missing (the missing ones are
named). With --ready it prints nothing and exits 0 once the agent has shown
everything up to its first report after the action's end (the moment to
stop it); --stopped adds the shutdown to what must be there, after the
SIGTERM sent at the time --sigterm gives.
"""
import argparse
import glob
import os
import re
import sys

import demo_site

AT_LINE = re.compile(r"^At (\d\d:\d\d:\d\d) [-+]\d{4} -(?: (.*))?$")


class Entry:
    def __init__(self, time, site, text):
        self.time = time
        self.site = site
        self.text = text


def client_log(directory):
    """The entries of every day file, oldest first."""
    entries = []
    for path in sorted(glob.glob(os.path.join(directory, "*.log"))):
        time, site = "", ""
        with open(path, "rb") as f:
            for raw in f.read().decode("utf-8", "replace").split("\r\n"):
                match = AT_LINE.match(raw)
                if match:
                    time, site = match.group(1), match.group(2) or ""
                elif raw.startswith("   "):
                    entries.append(Entry(time, site, raw[3:]))
    return entries


def relay_requests(directory):
    """(path, status) of every request the relay answered, in order."""
    requests = []
    try:
        with open(os.path.join(directory, "requests.log"), encoding="latin-1") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) >= 3:
                    requests.append((fields[0], fields[2]))
    except FileNotFoundError:
        pass
    return requests


def reports(directory):
    """The bodies the report service kept, oldest first, as text."""
    kept = []
    folder = os.path.join(directory, "reports")
    numbers = sorted(int(name[:-5]) for name in os.listdir(folder) if name.endswith(".body")) \
        if os.path.isdir(folder) else []
    for number in numbers:
        with open(os.path.join(folder, "%d.body" % number), "rb") as f:
            kept.append((number, f.read().decode("utf-8", "replace")))
    return kept


def report_fields(body):
    """The report's file header and its blocks: (header dict, [block dict
    with "lines"])."""
    parts = body.split("===\r\n")
    header = fields_of(parts[0])
    blocks = []
    for part in parts[1:]:
        head, _, rest = part.partition("\r\n\r\n")
        block = fields_of(head)
        block["lines"] = [line for line in rest.split("\r\n") if line]
        blocks.append(block)
    return header, blocks


def fields_of(text):
    fields = {}
    for line in text.split("\r\n"):
        name, colon, value = line.partition(": ")
        if colon:
            fields.setdefault(name, value)
    return fields


def first(entries, predicate, after=None):
    start = 0 if after is None else entries.index(after) + 1
    for entry in entries[start:]:
        if predicate(entry.text):
            return entry
    return None


class Account:
    def __init__(self, entries, requests, kept, sigterm=None):
        self.sigterm = sigterm
        self.entries = entries
        self.requests = requests
        self.kept = kept
        self.lines = []
        self.missing = []

    def say(self, entry, text):
        self.lines.append("  %s  %s" % (entry.time if entry else "        ", text))

    def need(self, what, found):
        if not found:
            self.missing.append(what)
        return found

    def build(self, stopped):
        e = self.entries
        action = "ActionLogMessage: (action %d ) " % demo_site.ACTION_ID

        start = first(e, lambda t: t.startswith("Starting client version"))
        if self.need("start", start):
            self.say(start, start.text)

        attempt = first(e, lambda t: t.startswith("RegisterOnce: Attempting to register with"))
        registered = first(e, lambda t: t == "Registered")
        if self.need("registration", registered):
            if attempt:
                # The query's first field tells the request; the rest is detail.
                self.say(attempt, re.sub(r"&[^']*'$", "&...'", attempt.text))
            changed = first(e, lambda t: t == "Computer id changed, starting client reset")
            if changed:
                self.say(changed, changed.text + " (a new computer id: registered again after the reset)")
            self.say(registered, "Registered")
        computer_id = None
        for _, body in self.kept:
            computer_id = report_fields(body)[0].get("ComputerID", computer_id)
        registrations = [path for path, status in self.requests if "RequestType=RegisterMe" in path]
        if self.need("computer id", computer_id and computer_id != "0"):
            self.say(None, "computer id %s (the relay answered %d registration request%s)"
                     % (computer_id, len(registrations), "" if len(registrations) == 1 else "s"))

        sync = first(e, lambda t: t.startswith("Successful Synchronization with KesSite"))
        if self.need("gather", sync):
            gathers = [path for path, status in self.requests
                       if "ZIVGatherMirror" in path or path.startswith("/sites/" + demo_site.SITE_PATH + "?")]
            version = re.search(r"\(version ([^)]*)\)", sync.text)
            self.say(sync, "%s: gathered, site version %s (%d directory request%s to the relay)"
                     % (sync.site or demo_site.SITE_NAME, version.group(1) if version else "?",
                        len(gathers), "" if len(gathers) == 1 else "s"))

        relevant = first(e, lambda t: t.startswith("Relevant - " + demo_site.FIXLET_SUBJECT))
        if self.need("relevant item", relevant):
            self.say(relevant, relevant.text)

        # "<property>: <value>" in the block of the analysis (other lines
        # carry a letter after the number: the type, a count, an error).
        value = self.reported(lambda block: block.get("KestleContext") == str(demo_site.ANALYSIS_ID), "1")
        if self.need("property value", value):
            self.say(None, "property \"%s\" of analysis %d: \"%s\" (in report %d)"
                     % (demo_site.PROPERTY_RELEVANCE, demo_site.ANALYSIS_ID, value[1], value[0]))

        asked = first(e, lambda t: t.startswith(action + "Action signature verified"))
        if self.need("action request", asked):
            self.say(asked, "action %d \"%s\" asks the user: request sent to the UI link"
                     % (demo_site.ACTION_ID, demo_site.ACTION_SUBJECT))
        ui_started = first(e, lambda t: t.startswith("User interface process started for"))
        started = first(e, lambda t: t.startswith(action + "starting action"))
        if self.need("action answer", started):
            if ui_started:
                self.say(ui_started, ui_started.text)
            else:
                self.say(started, "answer: unattended (no console user), so the action runs without asking")
            self.say(started, started.text)
        ended = first(e, lambda t: t.startswith(action + "ending action"))
        if self.need("action end", ended):
            self.say(ended, ended.text)

        posted = first(e, lambda t: t == "Report posted successfully.", ended) if ended else None
        if self.need("report after the action", posted and self.kept):
            number, body = self.kept[-1]
            header, _ = report_fields(body)
            self.say(posted, "Report posted successfully: sequence number %s (report %d the relay kept)"
                     % (header.get("ReportSequenceRangeEnd", "?"), number))
            status = self.reported(lambda block: block.get("SiteSubType") == "ActionResults",
                                   str(demo_site.ACTION_ID), latest=True)
            if status:
                self.say(None, "action %d's status in report %d: \"%s\"" % (demo_site.ACTION_ID, status[0], status[1]))

        if stopped:
            shutdown = first(e, lambda t: t.startswith("Client shutdown ("))
            if self.sigterm:
                self.lines.append("  %s  SIGTERM to the agent" % self.sigterm)
            if self.need("shutdown", shutdown):
                self.say(shutdown, shutdown.text)

    def reported(self, wanted, key, latest=False):
        """(report number, value) of the line "<key>: <value>" in a block
        of a kept report that wanted accepts: the first such line, or with
        latest that of the last report holding one."""
        found = None
        for number, body in self.kept:
            for block in report_fields(body)[1]:
                if not wanted(block):
                    continue
                for line in block["lines"]:
                    name, colon, value = line.partition(": ")
                    if colon and name == key and (found is None or (latest and number != found[0])):
                        found = (number, value)
        return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--logs", required=True)
    parser.add_argument("--relay", required=True)
    parser.add_argument("--ready", action="store_true")
    parser.add_argument("--stopped", action="store_true")
    parser.add_argument("--sigterm", help="the local time the agent was sent SIGTERM (HH:MM:SS)")
    args = parser.parse_args()
    account = Account(client_log(args.logs), relay_requests(args.relay), reports(args.relay), args.sigterm)
    account.build(args.stopped)
    if args.ready:
        return 0 if not account.missing else 1
    for line in account.lines:
        print(line)
    if account.missing:
        print("  not seen: " + ", ".join(account.missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
