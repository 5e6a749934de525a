#!/usr/bin/env python3
"""The layer check of scripts/check-build: an include of a higher layer is
refused with its file and line; same-layer, lower-layer and system includes
pass; engine/ may use foundation/ only; a library's link line names exactly
the layers its folder includes. Runs the script on small trees made
here, and on the repository itself."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-build")


def run_check(root):
    return subprocess.run([sys.executable, CHECK, "--layers-only", root],
                          capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def make_tree(self, files):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        for path, text in files.items():
            full = os.path.join(directory.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))
        return directory.name

    def test_downward_and_system_includes_pass(self):
        root = self.make_tree({
            "foundation/bytes/A.h": '#pragma once\n#include <vector>\n',
            "runtime/files/B.cpp": '#include "runtime/files/B.h"\n#include "foundation/bytes/A.h"\n',
            "agent/C.cpp": '#include "sites/Site.h"\n#include "runtime/files/B.h"\n',
            "engine/D.cpp": '#include "engine/EngineInterface.h"\n#include "foundation/bytes/A.h"\n',
        })
        result = run_check(root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("the layers hold", result.stdout)

    def test_each_upward_include_is_refused_with_file_and_line(self):
        cases = [
            ("foundation/strings/P.cpp", "formats/url/URL.h"),
            ("runtime/control/C.cpp", "agent/relay/RelaySelector.h"),
            ("crypto/trust/T.h", "sites/masthead/Masthead.h"),
            ("sites/S.cpp", "evaluation/content/AdviceList.h"),
            ("uilink/U.cpp", "agent/X.h"),
            ("engine/E.cpp", "runtime/files/FileLocation.h"),
        ]
        for source, header in cases:
            with self.subTest(source=source, header=header):
                root = self.make_tree({source: f'// a file\n\n  #  include "{header}"\n'})
                result = run_check(root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{source}:3: includes a higher layer", result.stderr)
                self.assertIn(header, result.stderr)

    def test_angle_bracket_include_of_a_higher_layer_is_refused_too(self):
        root = self.make_tree({"formats/xml/X.cpp": '#include <crypto/openssl/AutoBIO.h>\n'})
        self.assertEqual(run_check(root).returncode, 1)

    def test_link_lines_must_name_exactly_the_included_layers(self):
        sources = {
            "foundation/A.h": "#pragma once\n",
            "runtime/B.cpp": '#include "foundation/A.h"\n',
        }
        cases = [
            ("ziv_subsystem(foundation)\nziv_subsystem(runtime USES foundation EXTERNAL Threads::Threads)\n", 0, None),
            ("ziv_subsystem(foundation)\nziv_subsystem(runtime)\n", 1,
             "ziv_runtime includes foundation/ but does not link ziv_foundation"),
            ("ziv_subsystem(foundation)\nziv_subsystem(runtime USES foundation formats)\n", 1,
             "ziv_runtime links ziv_formats but includes nothing of formats/"),
            ("ziv_subsystem(runtime USES foundation)\n", 1, "no ziv_subsystem(foundation ...) line"),
        ]
        for cmake, status, message in cases:
            with self.subTest(cmake=cmake):
                root = self.make_tree(dict(sources, **{"CMakeLists.txt": cmake}))
                result = run_check(root)
                self.assertEqual(result.returncode, status, result.stderr)
                if message:
                    self.assertIn(message, result.stderr)

    def test_a_sublibrary_links_alone_and_stays_in_its_subfolder(self):
        sources = {
            "foundation/A.h": "#pragma once\n",
            "formats/F.h": '#include "foundation/A.h"\n',
            "sites/S.h": '#include "foundation/A.h"\n',
            "uilink/messages/M.h": '#include "formats/F.h"\n#include "uilink/messages/N.h"\n',
            "uilink/U.cpp": '#include "sites/S.h"\n#include "uilink/messages/M.h"\n',
            "notifyui/P.cpp": '#include "uilink/messages/M.h"\n',
        }
        head = "ziv_subsystem(foundation)\nziv_subsystem(formats USES foundation)\nziv_subsystem(sites USES foundation)\n"
        good = ("ziv_sublibrary(uilink/messages USES formats)\nziv_subsystem(uilink USES sites)\n"
                "ziv_subsystem(notifyui USES uilink/messages)\n")
        cases = [
            (sources, good, 0, None),
            (sources, good.replace("USES formats", "USES formats sites"), 1,
             "ziv_uilink_messages links ziv_sites but includes nothing of sites/"),
            (sources, good.replace("uilink USES sites", "uilink USES sites formats"), 1,
             "ziv_uilink links ziv_formats but includes nothing of formats/"),
            (dict(sources, **{"uilink/messages/M.cpp": '#include "uilink/U.h"\n'}), good, 1,
             "uilink/messages/M.cpp:1: ziv_uilink_messages includes the rest of uilink/: uilink/U.h"),
            (dict(sources, **{"notifyui/Q.cpp": '#include "uilink/U.h"\n'}), good, 1,
             "notifyui/Q.cpp:1: ziv_notifyui links only ziv_uilink_messages: uilink/U.h"),
            (sources, good.replace("notifyui USES uilink/messages", "notifyui USES uilink"), 0, None),
        ]
        for files, cmake, status, message in cases:
            with self.subTest(cmake=cmake, files=sorted(files)):
                root = self.make_tree(dict(files, **{"CMakeLists.txt": head + cmake}))
                result = run_check(root)
                self.assertEqual(result.returncode, status, result.stderr)
                if message:
                    self.assertIn(message, result.stderr)

    def test_the_repository_holds_its_layers(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
