#!/usr/bin/env python3
"""Writes the demonstration's relay configuration (tests/relay/relay.py) and
the agent's configuration file.

  demo_site.py --port N --relay-config OUT.json --client-config OUT.cfg
               --storage DIR --lib DIR --marker FILE [--events FILE]
               [--computer-id N] [--listen-port N]

The relay will listen on 127.0.0.1:N and publish one action site,
"ActionSite" (path "actionsite"), whose one version holds one content file
signed by the site's owner with three items:
  - a fixlet relevant on every computer (relevance "true");
  - an analysis with one property, the name of the operating system, and its
    activation, so that the property is evaluated and reported;
  - an action that asks the user before it runs ("Action-UI-1: 0,0,1": it
    does not need a user, so with nobody at the console the request comes
    back unattended and the action runs), relevant until the marker file it
    writes exists;
and the action site's epoch file "ActionSiteEpoch.txt", which every report
names.
The registration service answers with the computer id given (default
4242) and the UDP port the agent is to listen on. The configuration file names the storage and library roots and the
event-message file.
"""
import argparse
import json

SITE_NAME = "ActionSite"
SITE_PATH = "actionsite"
FIXLET_ID = 11
ANALYSIS_ID = 21
ACTIVATION_ID = 22
ACTION_ID = 31
FIXLET_SUBJECT = "Demo: relevant on every computer"
ANALYSIS_SUBJECT = "Demo: operating system"
ACTION_SUBJECT = "Demo: say hello"
PROPERTY_RELEVANCE = "name of operating system"
SERVER_VERSION = "7.1.8.13"

GLOBAL_SECTION = "Software\\Tavrel\\VornixClient\\GlobalOptions"
CLIENT_SECTION = "Software\\Tavrel\\VornixClient\\Settings\\Client\\"


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


def fixlet():
    return crlf(["X-Kestle-Id: %d" % FIXLET_ID, "Subject: " + FIXLET_SUBJECT, "X-Relevant-When: true",
                 "Content-Type: text/plain", "", "Every computer sees this item."])


def analysis():
    return crlf(["X-Kestle-Id: %d" % ANALYSIS_ID, "Subject: " + ANALYSIS_SUBJECT, "X-Relevant-When: true",
                 "Content-Type: multipart/related; boundary=\"T\"", "",
                 "--T", "Content-Type: text/plain", "", "The operating system of every computer.",
                 "--T", "Content-Type: application/x-tavrel-analysis-template", "",
                 "Content-Type: multipart/related; boundary=\"P\"", "",
                 "--P", "Content-Type: application/x-tavrel-itclient-property", "X-Property-Id: 1", "",
                 PROPERTY_RELEVANCE, "--P--", "--T--"])


def activation(site_url):
    return crlf(["X-Kestle-Id: %d" % ACTIVATION_ID, "Kestle-Context: %d" % ANALYSIS_ID, "Site-Context: " + site_url,
                 "Content-Type: multipart/related; type=\"application/x-tavrel-itclient-analysis\"; boundary=\"R\"",
                 "", "--R", "Content-Type: text/plain", "", "activated", "--R--"])


def action(site_url, marker):
    # Relevant until it has run: the marker it writes fixes it.
    return crlf(["Content-Type: multipart/related; type=\"application/x-tavrel-itclient-action\"; boundary=R",
                 "X-Kestle-Id: %d" % ACTION_ID, "Subject: " + ACTION_SUBJECT,
                 "X-Relevant-When: not exists file \"%s\"" % marker,
                 # The current action format: the agent reports the action's
                 # status itself, and the item's header holds the UI fields.
                 "X-Tavrel-Minimum-Required-Client-Version: 7.0.0.0", "Action-UI-1: 0,0,1", "",
                 "--R", "Content-Type: application/x-tavrel-itclient-action", "",
                 "Site-Context: " + site_url, "Kestle-Context: %d" % ACTION_ID,
                 "Content-Type: application/x-Sh", "Action-UI-1: 0,0,1", "",
                 "#!/bin/sh", "echo 'hello from the demo action' > '%s'" % marker, "--R--"])


def content_file(site_url, marker):
    items = [fixlet(), analysis(), activation(site_url), action(site_url, marker)]
    text = "Content-Type: multipart/digest; boundary=\"D\"\r\n\r\n"
    for item in items:
        text += "--D\r\n" + item
    return text + "--D--\r\n"


def relay_config(port, computer_id, listen_port, marker):
    site_url = "http://127.0.0.1:%d/sites/%s" % (port, SITE_PATH)
    site = {
        "name": SITE_NAME, "kind": "action", "path": SITE_PATH, "organization": "ZIV Demo",
        "publish_crls": True, "update_frequency": "day",
        "versions": [{"version": 1, "files": [
            # Every report names the action site's epoch.
            {"name": "ActionSiteEpoch.txt", "text": "Sun, 27 Dec 2026 12:00:00 +0000\r\n"},
            {"name": "demo.zkm", "text": content_file(site_url, marker), "signed": True}]}],
    }
    # A current server behind a current relay (analyses go by activation);
    # no Date header, so the agent leaves the machine's clock alone.
    answer = {"status": 200, "body": "", "headers": [
        ["x-tavrel-itclient-computerid", "%d,0,%d" % (computer_id, listen_port)],
        ["x-tavrel-clientregister-version", SERVER_VERSION],
        ["x-tavrel-localrelay-version", SERVER_VERSION]]}
    return {"sites": [site], "registration": {"answers": [answer]}, "reports": {"answer": "accept"}}


def escape(value):
    """The configuration file's escaping of a value."""
    if value == "":
        return '""'
    out = ""
    for byte in value.encode("utf-8"):
        if 0x20 < byte < 0x80 and chr(byte) not in '%"':
            out += chr(byte)
        else:
            out += "%%%02X" % byte
    return out


def client_config(storage, lib, events):
    globals_ = {"StoragePath": storage, "LibPath": lib}
    text = "\n[%s]\n" % GLOBAL_SECTION
    for name, value in globals_.items():
        text += "%s = %s\n" % (name, escape(value))
    settings = {
        # No tray for a console user who is not there.
        "_ZIVClient_ActionManager_TrayMode": "NoTray",
    }
    if events:
        # The event messages, debug ones included, for a look behind the
        # account. Without a file the agent keeps its default: none.
        settings["_ZIVClient_EMsg_Detail"] = "1000"
        settings["_ZIVClient_EMsg_File"] = events
    for name, value in settings.items():
        text += "\n[%s%s]\nvalue = %s\n" % (CLIENT_SECTION, name, escape(value))
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--relay-config", required=True)
    parser.add_argument("--client-config", required=True)
    parser.add_argument("--storage", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--marker", required=True, help="the file the action writes")
    parser.add_argument("--events", help="the agent's event-message file, written at debug detail (default: none)")
    parser.add_argument("--computer-id", type=int, default=4242)
    parser.add_argument("--listen-port", type=int, default=52311, help="the UDP port the agent is told to listen on")
    args = parser.parse_args()
    with open(args.relay_config, "w", encoding="utf-8") as out:
        json.dump(relay_config(args.port, args.computer_id, args.listen_port, args.marker), out, indent=1)
    with open(args.client_config, "w", encoding="utf-8") as out:
        out.write(client_config(args.storage, args.lib, args.events))


if __name__ == "__main__":
    main()
