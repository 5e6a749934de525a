// Shared helpers for the whole test suite: scratch directories, independent
// oracles run through Python's standard library, and child processes (plain
// or dropped to an unprivileged user, since CI runs as root).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of a name inside the directory.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct ProcessResult {
    int exitCode = -1;   // exit status, or 128 + signal number
    std::string output;  // standard output
};

// Runs a command line through /bin/sh with the given standard input.
ProcessResult RunCommand(const std::string& commandLine, const std::string& input = "");

// Runs python3 on a script below tests/ (e.g. "oracles/calendar.py") with
// arguments and standard input; the script is the independent oracle.
ProcessResult RunPython(const std::string& script, const std::vector<std::string>& args = {},
                        const std::string& input = "");

// Runs fn in a forked child and returns its exit status (128 + signal when it
// was killed). The child ends with fn's result and never returns to the test.
int RunInChild(const std::function<int()>& fn);

// Like RunInChild, but the child first drops to the unprivileged user
// "nobody" (uid/gid 65534), so that permission checks apply even as root.
int RunAsUnprivileged(const std::function<int()>& fn);

std::string ReadWholeFile(const std::string& path);
// The lines of a tab-separated log a test peer writes, each cut into exactly
// fields fields (missing ones empty); none when the file does not exist.
std::vector<std::vector<std::string>> ReadTabSeparatedLines(const std::string& path, size_t fields);
// What fn writes to standard error (descriptor 2, so also what libraries and
// child code write there) while it runs.
std::string StandardErrorOf(const std::function<void()>& fn);
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);

// Quotes a text for /bin/sh.
std::string ShellQuote(const std::string& text);

// The SHA-1 of a file as the sha1sum command gives it (40 lower-case hex
// digits), the independent digest of the download tests; "" when the command
// fails (the test then fails on the comparison).
std::string Sha1sum(const std::string& path);

}  // namespace testsupport
