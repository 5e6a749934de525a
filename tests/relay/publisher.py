"""Builds the published form of every site of the relay's configuration.

For a site with URL path P (site URL "<relay>/sites/P") and versions
v1 < v2 < ..., the relay's document tree holds:
  mastheads/P.avtm                 the signed masthead
  sites/P/filelist/V               the file list of version V, signed by the owner
  sites/P/filelist/V.forged        the same with its signed part changed
  sites/P/filelist/V.revoked       signed by the site's revoked owner
  sites/P/files/V/<name>           each file of version V
  sites/P/fullsite/V               the full archive of version V
  sites/P/diff/V/N                 the difference archive from version N to V
A version's files are given as text, hexadecimal bytes or a size and seed
(pseudo-random bytes); a file marked "signed" is published as the owner's
S/MIME signature over those bytes (a content file). Modification times are fixed by the configuration,
so repeated runs publish the same bytes.
"""
import hashlib
import os
import random

import archive
import formats


def file_bytes(spec):
    if "text" in spec:
        return spec["text"].encode("utf-8")
    if "hex" in spec:
        return bytes.fromhex(spec["hex"])
    return random.Random(spec.get("seed", 0)).randbytes(spec["size"])


class PublishedVersion:
    def __init__(self, spec, default_modified):
        self.number = spec["version"]
        self.source_versions = spec.get("source_versions", [self.number])
        self.modified = spec.get("modified", default_modified)
        self.files = {}
        self.kinds = {}
        # Files published signed by the site's owner (content files); signed
        # when the site is published, since the owner is made then.
        self.signed = set()
        for entry in spec.get("files", []):
            self.files[entry["name"]] = file_bytes(entry)
            self.kinds[entry["name"]] = entry.get("type", "FILE")
            if entry.get("signed"):
                self.signed.add(entry["name"])
        self.extra_headers = spec.get("headers", [])
        self.relevance = spec.get("relevance")


class PublishedSite:
    """One site: its configuration, PKI names and published versions."""

    def __init__(self, spec, relay_url, pki, root):
        self.spec = spec
        self.name = spec["name"]
        self.kind = spec.get("kind", "product")
        self.path = spec.get("path", self.name.lower())
        if self.path != self.path.lower() or not self.path or "/" in self.path:
            # Reply headers reach the agent lower-cased, archive paths included.
            raise ValueError("a site path is one lower-case segment: %r" % self.path)
        self.url = "%s/sites/%s" % (relay_url, self.path)
        self.relay_url = relay_url
        self.organization = spec.get("organization", "ZIV Test")
        self.root = root
        self.faults = set(spec.get("faults", []))
        self.options = dict(spec.get("options", {}))
        default_modified = spec.get("modified", 1766750400)
        self.versions = [PublishedVersion(v, default_modified) for v in spec.get("versions", [])]
        self.versions.sort(key=lambda v: v.number)
        self.current = spec.get("current", self.versions[-1].number if self.versions else 0)
        host = relay_url.split("//", 1)[1].split(":", 1)[0]
        self.owner = pki.make_owner(self.path + "_owner", self.kind, self.name, self.url, host,
                                    self.organization, spec.get("admin_type"))
        self.revoked_owner = pki.make_owner(self.path + "_revoked", self.kind, self.name, self.url, host,
                                            self.organization, spec.get("admin_type"))
        pki.revoke(self.revoked_owner, self.kind)

    def site_dir(self, *parts):
        return os.path.join(self.root, "sites", self.path, *parts)

    def version(self, number):
        for v in self.versions:
            if v.number == number:
                return v
        return None

    def version_by_sha1(self, sha1):
        for v in self.versions:
            if formats.version_sha1(v.source_versions) == sha1:
                return v
        return None

    def file_url(self, version, name):
        return "%s/sites/%s/files/%d/%s" % (self.relay_url, self.path, version.number, formats.quote_name(name))

    def publish(self, pki):
        for v in self.versions:
            for name in v.signed:
                v.files[name] = pki.sign(v.files[name], self.owner)
        if self.spec.get("publish_crls"):
            # The revocation lists travel in the site itself, as action sites carry them.
            for kind, registrar in pki.registrars.items():
                for v in self.versions:
                    v.files[registrar + "_crl.dat"] = pki.crl_text(kind)
                    v.kinds[registrar + "_crl.dat"] = "FILE"
        os.makedirs(os.path.join(self.root, "mastheads"), exist_ok=True)
        masthead = pki.sign(self.masthead_text(), self.owner)
        write(os.path.join(self.root, "mastheads", self.path + ".avtm"), masthead)
        write(os.path.join(self.root, "mastheads", self.path + ".avtm.forged"), formats.forge(masthead))
        for v in self.versions:
            self.publish_version(v, pki)

    def masthead_text(self):
        return masthead_text(self.name, self.url, self.relay_url, self.organization, self.spec)

    def publish_version(self, v, pki):
        date = formats.rfc822_date(v.modified)
        for name, data in v.files.items():
            write(self.site_dir("files", str(v.number), name), data)
        full = archive.archive([(name, date, data) for name, data in v.files.items()])
        write(self.site_dir("fullsite", str(v.number)), full)
        for older in self.versions:
            if older.number >= v.number:
                continue
            write(self.site_dir("diff", str(v.number), str(older.number)), self.diff_archive(older, v))
        text = self.file_list_text(v, len(full))
        write(self.site_dir("filelist", str(v.number)), pki.sign(text, self.owner))
        write(self.site_dir("filelist", "%d.forged" % v.number), formats.forge(pki.sign(text, self.owner)))
        write(self.site_dir("filelist", "%d.revoked" % v.number), pki.sign(text, self.revoked_owner))

    def diff_archive(self, older, newer):
        date = formats.rfc822_date(newer.modified)
        entries = []
        for name, data in newer.files.items():
            old = older.files.get(name)
            if old == data:
                continue
            if old is None:
                entries.append((name, date, data))
            else:
                entries.append((archive.DIFF_PREFIX + name, date, archive.diff_instructions(old, data)))
        return archive.archive(entries)

    def file_list_text(self, v, full_size):
        differences = "".join("1" if self.version(v.number - k) else "0" for k in range(1, v.number))
        headers = [
            ("version", str(v.number)),
            ("source-versions", ".".join(str(p) for p in v.source_versions)),
            ("fullsiteurl", "%s/sites/%s/fullsite/%d" % (self.relay_url, self.path, v.number)),
            ("fullsiteurlsize", str(full_size)),
            ("sitediffbaseurl", "%s/sites/%s/diff/%d/" % (self.relay_url, self.path, v.number)),
            ("sitedifflist", differences[:256] or "0"),
            ("sitedisplayname", self.spec.get("display_name", self.name)),
        ]
        if self.kind == "action":
            headers.append(("actionsiteepoch", formats.rfc822_date(self.spec.get("epoch", 1766750400))))
        if v.relevance is not None:
            headers.append(("x-relevant-when", v.relevance))
        headers += [tuple(pair) for pair in v.extra_headers]
        entries = []
        for name, data in v.files.items():
            entries.append({
                "url": self.file_url(v, name),
                "name": formats.quote_name(name),
                "type": v.kinds[name],
                "modified": formats.rfc822_date(v.modified),
                "size": str(len(data)),
                "sha1": hashlib.sha1(data).hexdigest(),
                "creation-versions": str(self.first_version_with(name)),
                "modification-versions": str(self.last_change_of(name, v)),
            })
        return formats.file_list_text(headers, entries)

    def first_version_with(self, name):
        return next(v.number for v in self.versions if name in v.files)

    def last_change_of(self, name, upto):
        last = upto.number
        for v in reversed([x for x in self.versions if x.number <= upto.number]):
            if v.files.get(name) != upto.files[name]:
                break
            last = v.number
        return last


def masthead_text(name, url, relay_url, organization, spec):
    """The unsigned masthead of a site with that name and URL, its other
    fields from the site configuration spec (see relay.py)."""
    fields = [
        ("x-kestle-site-name", name),
        ("x-kestle-site-gather-url", url),
        ("x-kestle-site-location", url),
        ("organization", organization),
        ("x-kestle-site-update-frequency", spec.get("update_frequency", "day")),
        ("x-kestle-site-masthead-version", "2"),
        ("x-kestle-site-serial-number", str(spec.get("serial", 1))),
        ("x-kestle-site-registration-url", relay_url + "/cgi-bin/quellport/clientregister.exe"),
        ("x-kestle-site-report-url", relay_url + "/cgi-bin/quellport/PostResults.exe"),
        ("date", formats.rfc822_date(spec.get("modified", 1766750400))),
    ]
    fields += [tuple(pair) for pair in spec.get("masthead_fields", [])]
    return formats.masthead_text(fields, spec.get("operators"), spec.get("encryption_certificate"))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
