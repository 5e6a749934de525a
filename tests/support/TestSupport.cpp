#include "support/TestSupport.h"

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ziv-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
    // Unprivileged children must be able to reach files inside.
    chmod(m_path.c_str(), 0755);
}

TempDir::~TempDir() {
    // Children may have made parts read-only; make everything removable first.
    RunCommand("chmod -R u+rwx " + ShellQuote(m_path) + " 2>/dev/null");
    nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

ProcessResult RunCommand(const std::string& commandLine, const std::string& input) {
    char inName[] = "/tmp/ziv-stdin-XXXXXX";
    int inFd = mkstemp(inName);
    if (inFd < 0) throw std::runtime_error("mkstemp failed");
    size_t done = 0;
    while (done < input.size()) {
        ssize_t n = write(inFd, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(inFd);
    std::string full = "(" + commandLine + ") < " + ShellQuote(inName);
    ProcessResult result;
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) {
        unlink(inName);
        throw std::runtime_error("popen failed");
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
    result.exitCode = DecodeStatus(pclose(pipe));
    unlink(inName);
    return result;
}

ProcessResult RunPython(const std::string& script, const std::vector<std::string>& args,
                        const std::string& input) {
    std::string line = ShellQuote(ZIV_PYTHON) + " " + ShellQuote(std::string(ZIV_TEST_SOURCE_DIR) + "/" + script);
    for (const auto& arg : args) line += " " + ShellQuote(arg);
    return RunCommand(line, input);
}

int RunInChild(const std::function<int()>& fn) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int code = 99;
        try {
            code = fn();
        } catch (...) {
            code = 98;
        }
        fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return DecodeStatus(status);
}

int RunAsUnprivileged(const std::function<int()>& fn) {
    return RunInChild([&fn]() -> int {
        const gid_t nobodyGroup = 65534;
        const uid_t nobodyUser = 65534;
        if (setgroups(0, nullptr) != 0 && geteuid() == 0) return 97;
        if (setgid(nobodyGroup) != 0) return 97;
        if (setuid(nobodyUser) != 0) return 97;
        return fn();
    });
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::vector<std::string>> ReadTabSeparatedLines(const std::string& path, size_t fields) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> split;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) split.push_back(field);
        split.resize(fields);
        lines.push_back(std::move(split));
    }
    return lines;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string Sha1sum(const std::string& path) {
    const ProcessResult result = RunCommand("sha1sum " + ShellQuote(path));
    if (result.exitCode != 0 || result.output.size() < 40) return std::string();
    return result.output.substr(0, 40);
}

std::string StandardErrorOf(const std::function<void()>& fn) {
    TempDir dir;
    std::string path = dir / "stderr";
    fflush(stderr);
    int saved = dup(2);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ReadWholeFile(path);
}

}  // namespace testsupport
