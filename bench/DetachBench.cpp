// The agent's detach from the terminal with the open-file limit at 2^20 (or
// the hard limit, where this process may not raise it so far; the label says
// which): our DetachFromTerminal, which closes inherited descriptors by
// listing them, beside the way that closes every number below the limit.
// Each iteration runs the whole chain: first parent, setsid child and
// grandchild, all three waited for (this process is their subreaper).
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "agent/ProcessEntry.h"

namespace {

constexpr rlim_t cWantedLimit = rlim_t{1} << 20;

// Raises the soft limit to 2^20 (the hard limit too when allowed) and says
// which limit is in force.
std::string RaiseOpenFileLimit() {
    rlimit files{cWantedLimit, cWantedLimit};
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    getrlimit(RLIMIT_NOFILE, &files);
    return "RLIMIT_NOFILE " + std::to_string(files.rlim_cur);
}

// The detach that closes every descriptor below the limit sysconf reports.
void DetachClosingUpToTheLimit() {
    if (fork() != 0) _exit(0);
    setsid();
    if (fork() != 0) _exit(0);
    long limit = sysconf(_SC_OPEN_MAX);
    for (long fd = 0; fd < limit; ++fd) close(static_cast<int>(fd));
    open("/dev/null", O_RDWR);
    dup(0);
    dup(0);
}

// One whole detach: the chain forked, and all three processes waited for.
void RunChain(void (*detach)()) {
    pid_t first = fork();
    if (first < 0) throw std::runtime_error("fork");
    if (first == 0) {
        detach();
        _exit(0);
    }
    for (int ended = 0; ended < 3; ++ended) {
        int status = 0;
        if (waitpid(-1, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("a process of the detach failed");
    }
}

void Detach(benchmark::State& state, void (*detach)()) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    state.SetLabel(RaiseOpenFileLimit());
    for (auto _ : state) RunChain(detach);
}

void ListedDescriptors(benchmark::State& state) { Detach(state, DetachFromTerminal); }
void EveryDescriptorBelowTheLimit(benchmark::State& state) { Detach(state, DetachClosingUpToTheLimit); }

}  // namespace

BENCHMARK(ListedDescriptors)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryDescriptorBelowTheLimit)->Unit(benchmark::kMillisecond);
