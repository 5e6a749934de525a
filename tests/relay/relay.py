#!/usr/bin/env python3
"""The test relay: publishes the sites of a JSON configuration and answers
gather requests for them on 127.0.0.1.

  relay.py --work DIR --config CONFIG.json [--port N] [--root DIR]

Binds the port (a free one when 0), makes the PKI in DIR/pki, publishes
every site into DIR/www (see publisher.py), writes DIR/relay.json (the
relay URL, each site's URL, masthead file and the root certificate) and
then prints "PORT <n>" as its first line. The request log is DIR/requests.log
(format in server.py). Runs until terminated. With --root the PKI's root is
the key and certificate of that directory (root.key, root.pem), so that an
agent built with that trust anchor accepts what the relay signs.

Configuration: {"sites": [SITE, ...]}, SITE = {"name", "kind" ("action" or
"product"), "path", "organization", "operators" (operator list text),
"update_frequency", "masthead_fields" ([[name, value]...]), "display_name",
"epoch", "serial", "publish_crls" (the registrars' CRLs as
"<registrar>_crl.dat" files of every version), "admin_type", "faults" [...], "options" {...}, "current" (version),
"versions": [{"version", "source_versions" [...], "modified" (seconds),
"relevance", "headers" [[name, value]...], "files": [{"name", "text" |
"hex" | "size" and "seed", "type", "signed" (the bytes published signed
by the site's owner, as content files are)}]}]}, and optionally "uploads" (the
upload switches of uploads.py). Uploaded files are reassembled in DIR/uploads.
"""
import argparse
import http.server
import json
import os
import socketserver
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pki as pki_module  # noqa: E402
import publisher  # noqa: E402
import commands  # noqa: E402
import queries  # noqa: E402
import server  # noqa: E402
import registration  # noqa: E402
import reports  # noqa: E402
import uploads  # noqa: E402


class RelayServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", help="directory of root.key and root.pem to sign under (default: a new root)")
    args = parser.parse_args()
    with open(args.config, encoding="utf-8") as f:
        config = json.load(f)

    httpd = RelayServer(("127.0.0.1", args.port), server.Handler)
    port = httpd.server_address[1]
    relay_url = "http://127.0.0.1:%d" % port
    root = os.path.join(args.work, "www")
    pki_dir = os.path.join(args.work, "pki")
    authority = pki_module.GivenRootPKI(pki_dir, args.root) if args.root else pki_module.TestPKI(pki_dir)
    sites = [publisher.PublishedSite(spec, relay_url, authority, root) for spec in config.get("sites", [])]
    for site in sites:
        site.publish(authority)
    for kind, registrar in authority.registrars.items():
        publisher.write(os.path.join(root, "crl", registrar + "_crl.dat"), authority.crl_text(kind))
    upload_store = uploads.UploadStore(os.path.join(args.work, "uploads"), config.get("uploads"))
    server.Handler.relay = server.Relay(sites, root, os.path.join(args.work, "requests.log"), upload_store)
    server.Handler.relay.reports = reports.ReportStore(os.path.join(args.work, "reports"), config.get("reports"))
    server.Handler.relay.queries = queries.QueryScript(config.get("queries"))
    server.Handler.relay.commands = commands.CommandScript(config.get("commands"))
    server.Handler.relay.registration = registration.RegistrationScript(config.get("registration"))
    open(os.path.join(args.work, "requests.log"), "a").close()

    description = {
        "url": relay_url,
        "root_certificate": authority.path("root.pem"),
        "sites": {site.name: {"url": site.url, "masthead": os.path.join(root, "mastheads", site.path + ".avtm"),
                              "owner": authority.path(site.owner + ".pem"),
                              "revoked_owner": authority.path(site.revoked_owner + ".pem")}
                  for site in sites},
    }
    with open(os.path.join(args.work, "relay.json"), "w", encoding="utf-8") as out:
        json.dump(description, out, indent=1)
    print("PORT %d" % port, flush=True)
    httpd.serve_forever()


if __name__ == "__main__":
    main()
