#!/usr/bin/env python3
"""The lifetime check of scripts/process-wide, also run by scripts/check-build
in its layer check: an accessor kept in ProcessWide passes, and so do one
that hands on another accessor or a ProcessWide slot of its file, and an
object marked as installed at run time; each other lifetime style (made
with new, a static pointer, a plain function-local static, an object made
by a lambda, a global) is refused with its file, line and style. Hook
tables are held to the same rule: their template keeps each in ProcessWide
and a table's own accessor hands on to it. Runs both scripts on small trees made here, and the
check on the repository itself."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "process-wide")
CHECK_BUILD = os.path.join(ROOT, "scripts", "check-build")

GOOD = {
    "runtime/a/Manager.cpp": """
        Manager& Manager::The() {
            static ProcessWide<Manager> manager;
            return *manager;
        }
    """,
    "runtime/a/Calls.cpp": """
        Calls& Calls::The() {
            static ProcessWide<Calls> calls{cRealCalls};
            return *calls;
        }
    """,
    "evaluation/b/Runner.cpp": """
        RunState& RunState::The() { return Runner::The(); }
    """,
    "uilink/c/Holder.cpp": """
        namespace {
        std::unique_ptr<Channel>& Slot() {
            static ProcessWide<std::unique_ptr<Channel>> slot;
            return *slot;
        }
        }  // namespace
        Channel* Channel::The() { return Slot().get(); }
        State& State::The() { return *Slot(); }
    """,
    "evaluation/d/Pool.cpp": """
        // Installed at run time, not process-wide: built by Start,
        // deleted by DestroyAll.
        Pool& Pool::ThePool() {
            if (!s_pool) s_pool = new Pool();
            return *s_pool;
        }
    """,
    "sites/SiteHooks.h": """
        struct SiteHooks {
            static SiteHooks& The() { return HookTable<SiteHooks>::The(); }
        };
    """,
    "foundation/hooks/HookTable.h": """
        static Table& The() {
            static_assert(Valid<Table>, "a table's accessors are static");
            static ProcessWide<Table> table{Table::cDefaults};
            return *table;
        }
    """,
    "tests/runtime/FixtureTest.cpp": """
        Fixture& TheFixture() {
            static Fixture fixture;
            return fixture;
        }
    """,
}

BAD = [
    ("made with new", "runtime/x/Options.cpp", """
        OptionsManager& OptionsManager::The() {
            static OptionsManager& manager = *new OptionsManager;
            return manager;
        }
    """),
    ("a static pointer", "runtime/x/Exits.cpp", """
        ExitList& TheExitList() {
            static ExitList* list = nullptr;
            if (!list) list = Make();
            return *list;
        }
    """),
    ("a plain function-local static", "reporting/x/Reports.cpp", """
        ReportManager& ReportManager::The() {
            static ReportManager manager;
            return manager;
        }
    """),
    ("made with new", "evaluation/x/Context.cpp", """
        Context& Context::The() {
            static Context* context = [] {
                auto* made = new Context();
                Receiver::context = made;
                return made;
            }();
            return *context;
        }
    """),
    ("an object kept elsewhere", "runtime/x/Files.cpp", """
        constinit FileCalls gCalls = cRealCalls;
        FileCalls& FileCalls::The() { return gCalls; }
    """),
    ("a plain function-local static, through Slot()", "notifyui/x/State.cpp", """
        std::unique_ptr<State>& Slot() {
            static std::unique_ptr<State> slot;
            return slot;
        }
        State& State::The() { return *Slot(); }
    """),
    ("a plain function-local static", "sites/x/GatherHooks.h", """
        struct GatherHooks {
            static GatherHooks& The() {
                static GatherHooks hooks = cDefaults;
                return hooks;
            }
        };
    """),
    ("a plain function-local static", "agent/x/Both.cpp", """
        Api& Api::The() {
            static Thread thread;
            static ProcessWide<Api> api{&thread};
            return *api;
        }
    """),
]


def make_tree(test, files):
    directory = tempfile.TemporaryDirectory()
    test.addCleanup(directory.cleanup)
    for path, text in files.items():
        full = os.path.join(directory.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text).lstrip("\n"))
    return directory.name


def run(script, *arguments):
    return subprocess.run([sys.executable, script, *arguments], capture_output=True, text=True)


class ProcessWideCheck(unittest.TestCase):
    def test_the_one_form_and_its_handed_on_and_installed_kinds_pass(self):
        root = make_tree(self, GOOD)
        for command in ([CHECK, root], [CHECK_BUILD, "--layers-only", root]):
            with self.subTest(command=os.path.basename(command[0])):
                result = run(*command)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_second_lifetime_style_is_refused_with_file_line_and_style(self):
        for style, path, text in BAD:
            with self.subTest(style=style, path=path):
                root = make_tree(self, dict(GOOD, **{path: text}))
                result = run(CHECK, root)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"{path}:", result.stderr)
                self.assertIn(style, result.stderr)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                layers = run(CHECK_BUILD, "--layers-only", root)
                self.assertEqual(layers.returncode, 1, layers.stdout)
                self.assertIn(f"{path}:", layers.stderr)

    def test_the_refusal_names_the_accessor_line(self):
        root = make_tree(self, {"runtime/y/Late.cpp": "// one\n// two\n\nLate& Late::The() {\n    static Late late;\n    return late;\n}\n"})
        result = run(CHECK, root)
        self.assertIn("runtime/y/Late.cpp:4: The()", result.stderr)

    def test_the_repository_keeps_one_lifetime(self):
        result = run(CHECK)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
