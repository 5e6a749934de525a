#!/usr/bin/env python3
"""Writes one signed masthead for the agent's subscription tests, in the
test relay's certificate authority (made by relay.py in WORK/pki):

  mastheads.py --pki WORK/pki --relay-url URL --name NAME --url SITE_URL
               --out FILE [--kind action|product] [--retired OLD_URL ...]
               [--relevance CLAUSE] [--update-frequency WORD]
               [--foreign-pki DIR]

Every masthead gets an owner certificate of its own under the registrar of
its kind, with the site's name and URL; --retired adds "RetiredURL:"
entries (a site that moved); --relevance an "x-relevant-when" clause;
--foreign-pki signs under a new root made in DIR, which the agent does not
trust (the wrong keys). The fields are the relay's own (publisher.py).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pki as pki_module  # noqa: E402
import publisher  # noqa: E402


def next_serial(directory):
    """Serials above the relay's own, one more for every fixture owner."""
    counter = os.path.join(directory, "fixture_serial")
    serial = 100000
    if os.path.exists(counter):
        with open(counter) as f:
            serial = int(f.read())
    with open(counter, "w") as out:
        out.write(str(serial + 1))
    return serial


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pki", required=True)
    parser.add_argument("--relay-url", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--url", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--kind", default="product", choices=["action", "product"])
    parser.add_argument("--retired", action="append", default=[])
    parser.add_argument("--relevance")
    parser.add_argument("--update-frequency", default="day")
    parser.add_argument("--foreign-pki")
    args = parser.parse_args()

    if args.foreign_pki:
        authority = pki_module.TestPKI(args.foreign_pki)
    else:
        authority = pki_module.TestPKI.existing(args.pki, next_serial(args.pki) * 10)
    host = args.relay_url.split("//", 1)[1].split(":", 1)[0]
    owner = "fixture_%s_owner" % os.path.basename(args.out).replace(".", "_")
    authority.make_owner(owner, args.kind, args.name, args.url, host, "ZIV Test", retired_urls=args.retired)
    spec = {"update_frequency": args.update_frequency, "masthead_fields": []}
    if args.relevance is not None:
        spec["masthead_fields"].append(("x-relevant-when", args.relevance))
    text = publisher.masthead_text(args.name, args.url, args.relay_url, "ZIV Test", spec)
    publisher.write(args.out, authority.sign(text, owner))


if __name__ == "__main__":
    main()
