#!/usr/bin/env python3
"""Runs scripts/demo against an existing build (no package installation)
and checks that its account tells the whole story, in order.

  demo_test.py SCRIPT BUILD_DIR
"""
import platform
import re
import subprocess
import sys

# The account's lines, in the order the agent lives them.
EXPECTED = [
    r"Starting client version \d+\.\d+\.\d+\.\d+$",
    r"RegisterOnce: Attempting to register with 'http://127\.0\.0\.1:\d+/cgi-bin/quellport/clientregister\.exe\?RequestType=",
    r"  Registered$",
    r"computer id 4242 ",
    r"ActionSite \(http://127\.0\.0\.1:\d+/sites/actionsite\): gathered, site version 1 ",
    r"Relevant - Demo: relevant on every computer \(kestle:11\)$",
    # The engine names the system as the kernel does.
    r"property \"name of operating system\" of analysis 21: \"%s\" \(in report \d+\)$" % re.escape(platform.system()),
    r"action 31 \"Demo: say hello\" asks the user: request sent to the UI link$",
    r"answer: unattended \(no console user\), so the action runs without asking$",
    r"ActionLogMessage: \(action 31 \) starting action$",
    r"ActionLogMessage: \(action 31 \) ending action$",
    r"Report posted successfully: sequence number \d+ ",
    # Fixed: no longer relevant once it has run.
    r"action 31's status in report \d+: \".*:relevant=False:\"$",
    r"SIGTERM to the agent$",
    r"Client shutdown \(Service manager stop request\)$",
]


def main():
    script, build = sys.argv[1], sys.argv[2]
    result = subprocess.run([script, "--no-install", "--build-dir", build, "--timeout", "240"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    output = result.stdout
    print(output)
    lines = output.splitlines()
    at = 0
    missing = []
    for pattern in EXPECTED:
        found = next((i for i in range(at, len(lines)) if re.search(pattern, lines[i])), None)
        if found is None:
            missing.append(pattern)
        else:
            at = found + 1
    if missing:
        print("missing or out of order:\n  " + "\n  ".join(missing))
        return 1
    if result.returncode != 0:
        print("scripts/demo exited with %d" % result.returncode)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
