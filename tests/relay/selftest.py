#!/usr/bin/env python3
"""Self-test of the test relay, run by CTest: starts relay.py on a small
configuration and checks what it publishes with independent tools: the
file lists and mastheads verify under `openssl smime -verify` against the
relay's root (and the revoked signer fails the CRL check), the archives
unpack to the listed SHA-1s, the difference archive rebuilds the newer
version from the older one, and every fault changes the answer as
documented."""
import email.utils
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import archive  # noqa: E402
import formats  # noqa: E402

CONFIG = {
    "sites": [
        {"name": "ActionSite", "kind": "action", "path": "actionsite", "publish_crls": True,
         "operators": "version=2\n:seq=1:cn=Op One:type=Administrator:dbname=op1:actions=Enable:\n",
         "versions": [
             {"version": 1, "files": [{"name": "a.zkm", "text": "first version of a\n" * 20},
                                      {"name": "b.txt", "text": "unchanged\n"}]},
             {"version": 2, "files": [{"name": "a.zkm", "text": "first version of a\n" * 10 +
                                       "changed middle\n" + "first version of a\n" * 9},
                                      {"name": "b.txt", "text": "unchanged\n"},
                                      {"name": "c d.bin", "size": 3000, "seed": 7}]},
         ]},
    ]
}


def query(site_url, sha1, broken=False):
    sep = "?" if broken else "&"
    return ("?url=%s%sTime=27Dec01:02:03%srand=0123abcd%sManyVersionSha1=%s"
            % (site_url, sep, sep, sep, sha1))


class RelayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        config = os.path.join(cls.work.name, "config.json")
        with open(config, "w") as out:
            json.dump(CONFIG, out)
        cls.process = subprocess.Popen([sys.executable, os.path.join(HERE, "relay.py"), "--work", cls.work.name,
                                        "--config", config], stdout=subprocess.PIPE, text=True)
        line = cls.process.stdout.readline()
        if not line.startswith("PORT "):
            cls.process.kill()
            raise RuntimeError("relay said %r" % line)
        with open(os.path.join(cls.work.name, "relay.json")) as f:
            cls.description = json.load(f)
        cls.site = cls.description["sites"]["ActionSite"]
        cls.pki = os.path.join(cls.work.name, "pki")

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait()
        cls.work.cleanup()

    def setUp(self):
        self.control({"faults": [], "current": 2, "options": {"local-addr": False}})

    def control(self, command):
        command = dict(command, site="ActionSite")
        request = urllib.request.Request(self.description["url"] + "/__relay/control",
                                         data=json.dumps(command).encode(), method="POST")
        with urllib.request.urlopen(request) as answer:
            self.assertEqual(answer.status, 200)

    def get(self, path, headers=None):
        request = urllib.request.Request(self.description["url"] + path, headers=headers or {})
        try:
            with urllib.request.urlopen(request) as answer:
                return answer.status, answer.headers, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def directory(self, sha1="0" * 40, headers=None, broken=False):
        return self.get("/cgi-bin/quellport/ZIVGatherMirror.exe" + query(self.site["url"], sha1, broken), headers)

    def verify(self, message, crl=False):
        path = os.path.join(self.work.name, "message.eml")
        with open(path, "wb") as out:
            out.write(message)
        anchors = os.path.join(self.pki, "root.pem")
        if crl:
            # The CA file may hold CRLs too; -crl_check then asks the signer's issuer's list.
            anchors = os.path.join(self.work.name, "root_and_crl.pem")
            with open(anchors, "wb") as out:
                for name in ("root.pem", "actionregistrar_crl.pem"):
                    with open(os.path.join(self.pki, name), "rb") as f:
                        out.write(f.read())
        command = ["openssl", "smime", "-verify", "-in", path, "-CAfile", anchors, "-purpose", "any",
                   "-out", os.devnull] + (["-crl_check"] if crl else [])
        return subprocess.run(command, capture_output=True).returncode == 0

    def entries(self, file_list):
        signed = file_list.split(b"\n\n", 2)[2]
        return [dict(re.findall(r"^([a-z0-9-]+): (.*?)\r?$", block, re.M))
                for block in signed.decode("latin-1").split("Content-Type: text/plain")[1:]]

    def test_directory_answer_is_a_signed_file_list_with_archive_paths(self):
        status, headers, body = self.directory()
        self.assertEqual(status, 200)
        self.assertTrue(self.verify(body))
        self.assertTrue(self.verify(body, crl=True))
        self.assertIn(b"version: 2", body)
        self.assertEqual(headers["x-tavrel-directory-server-site-version"], "2")
        self.assertIsNotNone(email.utils.parsedate_tz(headers["x-tavrel-directory-server-date"]))
        self.assertEqual(headers["x-zivgather-fullsite-url"], "/sites/actionsite/fullsite/2")
        self.assertIsNone(headers["x-zivgather-diffsite-url"])
        status, _, full = self.get(headers["x-zivgather-fullsite-url"])
        self.assertEqual(len(full), int(headers["x-zivgather-fullsite-size"]))
        listed = {e["name"]: e for e in self.entries(body)}
        unpacked = archive.read_records(archive.uncontainer(full))
        self.assertEqual(sorted(n for n, _, _ in unpacked), ["a.zkm", "actionregistrar_crl.dat", "b.txt",
                                                             "c d.bin", "productregistrar_crl.dat"])
        for name, _, data in unpacked:
            self.assertEqual(hashlib.sha1(data).hexdigest(), listed[formats.quote_name(name)]["sha1"])
            status, _, served = self.get("/sites/actionsite/files/2/" + formats.quote_name(name))
            self.assertEqual(served, data)

    def test_masthead_verifies_and_names_the_site(self):
        with open(self.site["masthead"], "rb") as f:
            masthead = f.read()
        self.assertTrue(self.verify(masthead))
        self.assertIn(b"x-kestle-site-gather-url: " + self.site["url"].encode(), masthead)
        self.assertIn(b"Content-ID: Operator-List", masthead)
        with open(self.site["masthead"] + ".forged", "rb") as f:
            self.assertFalse(self.verify(f.read()))
        subject = subprocess.run(["openssl", "x509", "-in", self.site["owner"], "-noout", "-subject",
                                  "-nameopt", "oid,sep_multiline"], capture_output=True, text=True).stdout
        self.assertIn("2.5.4.41=Server:127.0.0.1", subject)
        self.assertIn("2.5.4.41=GatherURL:" + self.site["url"], subject)

    def test_difference_archive_rebuilds_the_newer_version(self):
        status, headers, _ = self.directory(formats.version_sha1([1]))
        diff_path = headers["x-zivgather-diffsite-url"]
        self.assertEqual(diff_path, "/sites/actionsite/diff/2/1")
        _, _, diff = self.get(diff_path)
        entries = {n: d for n, _, d in archive.read_records(archive.uncontainer(diff))}
        self.assertNotIn("b.txt", entries)
        self.assertIn("c d.bin", entries)
        _, _, old = self.get("/sites/actionsite/files/1/a.zkm")
        _, _, new = self.get("/sites/actionsite/files/2/a.zkm")
        self.assertEqual(archive.apply_instructions(old, entries["__dif_a.zkm"]), new)

    def test_valid_current_client_gets_an_empty_body(self):
        status, _, body = self.directory(formats.version_sha1([2]), {"x_tavrel_client_valid": "true",
                                                                     "x_tavrel_client_site_version": "2"})
        self.assertEqual((status, body), (200, b""))

    def test_broken_url_form_and_refusals(self):
        self.assertEqual(self.directory(broken=True)[0], 200)
        bad = "/cgi-bin/quellport/ZIVGatherMirror.exe?url=%s&Time=27Dec01:02:03&rand=0123&ManyVersionSha1=%s"
        status, headers, _ = self.get(bad % (self.site["url"], "0" * 40))
        self.assertEqual(status, 400)
        self.assertIn("rand", headers["x-relay-refused"])
        status, _, _ = self.get(self.site["url"][len(self.description["url"]):] +
                                "?Time=27Dec01:02:03&rand=0123abcd&ManyVersionSha1=" + "0" * 40)
        self.assertEqual(status, 200)

    def test_faults(self):
        self.control({"faults": ["bad-signature"]})
        self.assertFalse(self.verify(self.directory()[2]))
        self.control({"faults": ["revoked-signer"]})
        body = self.directory()[2]
        self.assertTrue(self.verify(body))
        self.assertFalse(self.verify(body, crl=True))
        self.control({"faults": ["no-server-date", "no-archive-headers"]})
        headers = self.directory()[1]
        self.assertIsNone(headers["x-tavrel-directory-server-date"])
        self.assertIsNone(headers["x-zivgather-fullsite-url"])
        self.control({"faults": ["bad-server-date", "foreign-archive-host"]})
        headers = self.directory()[1]
        self.assertIsNone(email.utils.parsedate_tz(headers["x-tavrel-directory-server-date"]))
        self.assertTrue(headers["x-zivgather-fullsite-url"].startswith("http://elsewhere.invalid:9/"))
        self.control({"faults": ["bad-sha1"]})
        listed = {e["name"]: e["sha1"] for e in self.entries(self.directory()[2])}
        _, _, served = self.get("/sites/actionsite/files/2/b.txt")
        self.assertNotEqual(hashlib.sha1(served).hexdigest(), listed["b.txt"])
        _, _, full = self.get("/sites/actionsite/fullsite/2")
        for name, _, data in archive.read_records(archive.uncontainer(full)):
            self.assertNotEqual(hashlib.sha1(data).hexdigest(), listed[formats.quote_name(name)])
        self.control({"faults": ["not-found"]})
        self.assertEqual(self.directory()[0], 404)

    def test_truncated_body(self):
        import http.client
        self.control({"faults": ["truncate-files"]})
        connection = http.client.HTTPConnection("127.0.0.1", int(self.description["url"].rsplit(":", 1)[1]))
        connection.request("GET", "/sites/actionsite/files/2/a.zkm")
        answer = connection.getresponse()
        with self.assertRaises(http.client.IncompleteRead):
            answer.read()

    def test_request_log(self):
        self.directory(headers={"x_tavrel_directory": "signed"})
        with open(os.path.join(self.work.name, "requests.log")) as f:
            last = f.read().splitlines()[-1].split("\t")
        self.assertTrue(last[0].startswith("/cgi-bin/quellport/ZIVGatherMirror.exe?url="))
        self.assertIn(b"x_tavrel_directory: signed", bytes.fromhex(last[1]).lower())
        self.assertEqual(last[2], "200")

    def post_piece(self, name, first, total, body, timeout=10, last=None):
        import http.client
        connection = http.client.HTTPConnection("127.0.0.1", int(self.description["url"].rsplit(":", 1)[1]),
                                                timeout=timeout)
        last = first + len(body) - 1 if last is None else last
        try:
            connection.request("POST", "/cgi-bin/quellport/postfile.exe?sha1=%s&range=%d,%d,%d"
                               % (name, first, last, total), body=body)
            answer = connection.getresponse()
            return answer.status, answer.getheader("x-ziv-upload-result"), answer.read()
        finally:
            connection.close()

    def log_statuses(self, name):
        with open(os.path.join(self.work.name, "requests.log")) as f:
            lines = [line.split("\t") for line in f.read().splitlines()]
        return [fields[2] for fields in lines if "sha1=%s&" % name in fields[0]]

    def uploaded(self, name):
        with open(os.path.join(self.work.name, "uploads", name), "rb") as f:
            return f.read()

    def test_upload_reassembles_pieces_by_name_and_range(self):
        self.control({"uploads": {"answer": None, "stall": False, "rate": 0, "limit": 0}})
        data = bytes(range(256)) * 4
        self.assertEqual(self.post_piece("aa01", 0, 1000, data[:200])[:2], (200, "Success=200,0,0"))
        # A piece beyond what is held cannot be placed: the answer still says 200.
        self.assertEqual(self.post_piece("aa01", 600, 1000, data[600:1000])[:2], (200, "Success=200,0,0"))
        self.assertEqual(self.post_piece("aa01", 200, 1000, data[200:1000])[:2], (200, "Success=1000,0,0"))
        self.assertEqual(self.uploaded("aa01"), data[:1000])
        self.assertEqual(self.post_piece("aa00", 0, 0, b"")[:2], (200, "Success=0,0,0"))
        self.assertEqual(self.uploaded("aa00"), b"")
        self.control({"uploads": {"rate": 4096, "limit": 512}})
        self.assertEqual(self.post_piece("aa02", 0, 150, data[:150])[:2], (200, "Success=150,4096,512"))
        self.control({"uploads": {"rate": 0, "limit": 0}})

    def test_upload_refusals_and_held_prefix(self):
        self.control({"uploads": {"answer": None, "stall": False, "hold": {"bb01": 5000}}})
        self.assertEqual(self.post_piece("bb01", 0, 9000, b"x" * 200)[:2], (200, "Success=5000,0,0"))
        self.assertEqual(self.post_piece("bb01", 5000, 9000, b"y" * 4000)[:2], (200, "Success=9000,0,0"))
        held = self.uploaded("bb01")
        self.assertEqual((held[198:202], held[4998:5002], len(held)), (b"xx\0\0", b"\0\0yy", 9000))
        self.control({"uploads": {"answer": {"status": 503, "body": "busy"}}})
        self.assertEqual(self.post_piece("bb02", 0, 10, b"z" * 10), (503, None, b"busy"))
        self.control({"uploads": {"answer": {"header": "Success=7"}}})
        self.assertEqual(self.post_piece("bb02", 0, 10, b"z" * 10)[:2], (200, "Success=7"))
        self.assertFalse(os.path.exists(os.path.join(self.work.name, "uploads", "bb02")))
        self.control({"uploads": {"answer": None}})
        status, _, _ = self.post_piece("bb03", 0, 10, b"z" * 9, last=9)
        self.assertEqual(status, 400)
        with open(os.path.join(self.work.name, "requests.log")) as f:
            last = f.read().splitlines()[-1].split("\t")
        self.assertEqual(last[0], "/cgi-bin/quellport/postfile.exe?sha1=bb03&range=0,9,10")
        self.assertEqual(last[2], "400")

    def test_upload_stall_holds_the_answer_until_released(self):
        import socket
        import threading
        self.control({"uploads": {"answer": None, "stall": True}})
        try:
            with self.assertRaises(socket.timeout):
                self.post_piece("cc01", 0, 10, b"s" * 10, timeout=0.5)
            deadline = time.monotonic() + 5
            while self.log_statuses("cc01") != ["0", "499"] and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertEqual(self.log_statuses("cc01"), ["0", "499"])
            results = []
            poster = threading.Thread(target=lambda: results.append(self.post_piece("cc01", 0, 10, b"s" * 10)))
            poster.start()
            poster.join(0.3)
            self.assertTrue(poster.is_alive())
            with open(os.path.join(self.work.name, "requests.log")) as f:
                last = f.read().splitlines()[-1].split("\t")
            self.assertEqual((last[0], last[2]), ("/cgi-bin/quellport/postfile.exe?sha1=cc01&range=0,9,10", "0"))
            self.control({"uploads": {"stall": False}})
            poster.join(10)
            self.assertEqual(results[0][:2], (200, "Success=10,0,0"))
        finally:
            self.control({"uploads": {"stall": False}})


if __name__ == "__main__":
    unittest.main()
