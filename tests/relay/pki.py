"""The relay's certificate authority, made with the openssl command.

A root (the trust anchor a test hands the agent), two registrars under it
("ActionSite Registrar: ..." for action sites, "VornixSite Registrar: ..."
for product-family sites) and, per site, an owner certificate under the
registrar of the site's kind. Owner subjects carry the site's values as
"name" entries (OID 2.5.4.41, NID 173) with the heads "Server:",
"GatherURL:", "Sitename:" and "Type:", and an organization. A second
owner per site is revoked in its registrar's CRL (the "revoked signer"
fault); the CRL is published as "<registrar>_crl.dat".

Everything lives in one directory; file names are stable so tests can
read them: root.pem, <registrar>.pem/.key/_crl.pem, <owner>.pem/.key and
<owner>_chain.pem (registrar and root, the -certfile of signing).
"""
import os
import shutil
import subprocess

OPENSSL_CONFIG = """\
[req]
distinguished_name = dn
string_mask = utf8only
utf8 = yes
prompt = no
[dn]
CN = unused
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[leaf]
basicConstraints = CA:FALSE
keyUsage = digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[crlext]
authorityKeyIdentifier = keyid:always
[ca_db]
dir = .
database = $dir/%(name)s_index.txt
crlnumber = $dir/%(name)s_crlnumber
default_md = sha256
default_crl_days = 3650
crl_extensions = crlext
"""


class TestPKI:
    def __init__(self, directory, serial=100):
        self.dir = directory
        os.makedirs(directory, exist_ok=True)
        self._serial = serial
        with open(self.path("openssl.cnf"), "w", encoding="ascii") as out:
            out.write(OPENSSL_CONFIG % {"name": "unused"})
        self._make_root()
        self.registrars = {
            "action": self._make_registrar("actionregistrar", "ActionSite Registrar: ZIV Test"),
            "product": self._make_registrar("productregistrar", "VornixSite Registrar: ZIV Test"),
        }

    @classmethod
    def existing(cls, directory, serial):
        """The authority a relay made in directory, issuing on from serial
        (above every serial the relay gave)."""
        authority = cls.__new__(cls)
        authority.dir = directory
        authority._serial = serial
        authority.registrars = {"action": "actionregistrar", "product": "productregistrar"}
        return authority

    def path(self, name):
        return os.path.join(self.dir, name)

    def run(self, *args):
        result = subprocess.run(["openssl", *args], cwd=self.dir, capture_output=True)
        if result.returncode != 0:
            raise RuntimeError("openssl %s failed: %s" % (args[0], result.stderr.decode(errors="replace")))
        return result.stdout

    def _next_serial(self):
        self._serial += 1
        return str(self._serial)

    def _subject_config(self, name, entries):
        """A request configuration whose [dn] holds the entries in order
        (repeated types numbered as openssl wants them)."""
        lines = []
        for index, (kind, value) in enumerate(entries):
            lines.append("%d.%s = %s" % (index, kind, value))
        text = OPENSSL_CONFIG.replace("[dn]\nCN = unused\n", "[dn]\n" + "\n".join(lines) + "\n")
        config = self.path(name + ".cnf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(text % {"name": name})
        return config

    def _make_root(self):
        config = self._subject_config("root", [("CN", "ZIV Test Root"), ("O", "ZIV Test")])
        self.run("req", "-x509", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key",
                 "-out", "root.pem", "-days", "3650", "-config", config, "-extensions", "ca",
                 "-set_serial", self._next_serial())

    def _issue(self, name, entries, issuer, extensions):
        config = self._subject_config(name, entries)
        self.run("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
                 "-out", name + ".csr", "-config", config)
        self.run("x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem", "-CAkey", issuer + ".key",
                 "-out", name + ".pem", "-days", "3650", "-set_serial", self._next_serial(),
                 "-extfile", config, "-extensions", extensions)
        return name

    def _make_registrar(self, name, common_name):
        self._issue(name, [("CN", common_name), ("O", "ZIV Test")], "root", "ca")
        open(self.path(name + "_index.txt"), "w").close()
        with open(self.path(name + "_crlnumber"), "w") as out:
            out.write("01\n")
        self.write_crl(name)
        return name

    def make_owner(self, name, kind, site_name, gather_url, server, organization, admin_type=None,
                   retired_urls=()):
        """An owner certificate for a site under the registrar of its kind
        ("action" or "product"), naming the URLs the site had before as
        "RetiredURL:" entries; returns the certificate's base name."""
        entries = [("CN", "Owner of " + site_name), ("O", organization),
                   ("name", "Sitename:" + site_name), ("name", "GatherURL:" + gather_url),
                   ("name", "Server:" + server)]
        entries += [("name", "RetiredURL:" + url) for url in retired_urls]
        if admin_type is not None:
            entries.append(("name", "Type:" + admin_type))
        registrar = self.registrars[kind]
        self._issue(name, entries, registrar, "leaf")
        with open(self.path(name + "_chain.pem"), "wb") as out:
            for part in (registrar, "root"):
                with open(self.path(part + ".pem"), "rb") as f:
                    out.write(f.read())
        return name

    def revoke(self, owner, kind):
        registrar = self.registrars[kind]
        config = self.path(registrar + ".cnf")
        self.run("ca", "-config", config, "-name", "ca_db", "-revoke", owner + ".pem",
                 "-keyfile", registrar + ".key", "-cert", registrar + ".pem")
        self.write_crl(registrar)

    def write_crl(self, registrar):
        config = self.path(registrar + ".cnf")
        self.run("ca", "-config", config, "-name", "ca_db", "-gencrl", "-keyfile", registrar + ".key",
                 "-cert", registrar + ".pem", "-out", registrar + "_crl.pem")

    def crl_text(self, kind):
        with open(self.path(self.registrars[kind] + "_crl.pem"), "rb") as f:
            return f.read()

    def sign(self, content, owner):
        """A multipart/signed S/MIME message (detached PKCS#7, SHA-1) over the
        content (a MIME entity; openssl signs its CR LF form and writes the
        signed part with CR LF line ends)."""
        content_file = self.path("tosign.tmp")
        with open(content_file, "wb") as out:
            out.write(content)
        return self.run("smime", "-sign", "-md", "sha1", "-in", content_file,
                        "-signer", owner + ".pem", "-inkey", owner + ".key",
                        "-certfile", owner + "_chain.pem")


class GivenRootPKI(TestPKI):
    """The same authority under an existing root: the key and certificate
    root.key and root.pem of root_directory (the trust anchor an agent was
    built with) are copied in instead of making a new root."""

    def __init__(self, directory, root_directory, *args, **kwargs):
        self._root_directory = root_directory
        super().__init__(directory, *args, **kwargs)

    def _make_root(self):
        for name in ("root.key", "root.pem"):
            shutil.copyfile(os.path.join(self._root_directory, name), self.path(name))
