#!/usr/bin/env python3
"""Writes the test relay's own masthead for a site again, signed by the same
owner certificate but with another update frequency: new bytes under the
same keys, as a deployment's refreshed masthead is.

  resigned_masthead.py --pki WORK/pki --relay-url URL --name NAME --url SITE_URL
                       --owner OWNER --out FILE [--update-frequency WORD]

OWNER is the relay's owner certificate of the site (its path and "_owner").
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "relay"))

import pki as pki_module  # noqa: E402
import publisher  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    for name in ("--pki", "--relay-url", "--name", "--url", "--owner", "--out"):
        parser.add_argument(name, required=True)
    parser.add_argument("--update-frequency", default="week")
    args = parser.parse_args()
    authority = pki_module.TestPKI.existing(args.pki, 900000)
    fields = {"update_frequency": args.update_frequency, "masthead_fields": []}
    text = publisher.masthead_text(args.name, args.url, args.relay_url, "ZIV Test", fields)
    publisher.write(args.out, authority.sign(text, args.owner))


if __name__ == "__main__":
    main()
