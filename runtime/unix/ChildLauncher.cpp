#include "runtime/unix/ChildLauncher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/files/FileDescriptor.h"
#include "runtime/unix/UnixDescriptors.h"

extern char** environ;

namespace {

// What execvp searches when PATH is not set (the C library's default).
constexpr char cDefaultSearchPath[] = "/bin:/usr/bin";
// The exit status of a child whose exec failed; the parent reaps it and
// reports the errno value instead.
constexpr int cExecFailedStatus = 127;

// The child's whole life: async-signal-safe calls only, over what the parent
// built. Never returns.
[[noreturn]] void RunChild(const char* path, char* const* argv, char* const* envp, int report) {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    // Ignored signals would stay ignored across exec. The numbers the C
    // library keeps for itself, SIGKILL and SIGSTOP refuse the call, which
    // is harmless.
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    CloseFileDescriptorsExcept(3, report);
    execve(path, argv, envp);
    const int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(cExecFailedStatus);
}

// The text of a vector as the null-terminated pointer array exec takes; the
// strings must outlive it.
std::vector<char*> PointerArray(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reaps the failed child; the agent's own SIGCHLD handler may have done it
// already (ECHILD), which is as good.
void Reap(pid_t child) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The errno value the child reported, or 0 when the pipe closed on exec.
int ReadExecReport(int report) {
    int error = 0;
    for (;;) {
        const ssize_t got = read(report, &error, sizeof error);
        if (got < 0 && errno == EINTR) continue;
        return got == static_cast<ssize_t>(sizeof error) ? error : 0;
    }
}

}  // namespace

ChildLauncher::ChildLauncher(std::vector<std::string> arguments, std::vector<std::string> environment)
    : m_arguments(std::move(arguments)), m_environment(std::move(environment)) {
    const char* path = std::getenv("PATH");
    m_searchPath = path ? path : cDefaultSearchPath;
}

std::vector<std::string> ChildLauncher::CurrentEnvironmentWith(const std::string& entry) {
    std::vector<std::string> environment;
    const size_t equals = entry.find('=');
    const std::string_view name =
        equals == std::string::npos ? std::string_view() : std::string_view(entry).substr(0, equals + 1);
    bool replaced = false;
    for (char** variable = environ; variable && *variable; ++variable) {
        if (!name.empty() && std::string_view(*variable).starts_with(name)) {
            environment.push_back(entry);
            replaced = true;
            continue;
        }
        environment.emplace_back(*variable);
    }
    if (!entry.empty() && !replaced) environment.push_back(entry);
    return environment;
}

std::string ChildLauncher::ProgramPath() {
    if (m_arguments.empty() || m_arguments[0].empty()) {
        m_error = ENOENT;
        return {};
    }
    const std::string& name = m_arguments[0];
    if (name.find('/') != std::string::npos) return name;
    bool refused = false;
    size_t start = 0;
    for (;;) {
        const size_t end = m_searchPath.find(':', start);
        std::string directory = m_searchPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = directory.empty() ? name : directory + "/" + name;
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            refused = true;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    m_error = refused ? EACCES : ENOENT;
    return {};
}

ChildLauncher::Outcome ChildLauncher::Launch() {
    m_child = -1;
    m_error = 0;
    const std::string path = ProgramPath();
    if (path.empty()) return Outcome::ExecFailed;
    const std::vector<char*> argv = PointerArray(m_arguments);
    const std::vector<char*> envp = PointerArray(m_environment);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        m_error = errno;
        return Outcome::ForkFailed;
    }
    FileDescriptor reportRead(ends[0]);
    FileDescriptor reportWrite(ends[1]);
    const pid_t child = fork();
    if (child < 0) {
        m_error = errno;
        return Outcome::ForkFailed;
    }
    if (child == 0) RunChild(path.c_str(), argv.data(), envp.data(), reportWrite.Get());

    reportWrite.Reset();
    const int error = ReadExecReport(reportRead.Get());
    if (error != 0) {
        Reap(child);
        m_error = error;
        return Outcome::ExecFailed;
    }
    m_child = child;
    return Outcome::Started;
}
