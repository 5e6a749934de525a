/*
 * Wraps the system calls in plain functions and gathers them in a constant table, of which The()
 * hands out one changeable process-wide copy.
 */
#include "uilink/UIChannelCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include "foundation/lifetime/ProcessWide.h"

namespace {

int RealPipe(int ends[2]) { return pipe2(ends, O_CLOEXEC); }
pid_t RealFork() { return fork(); }
int RealClose(int fd) { return close(fd); }
ssize_t RealRead(int fd, void* buffer, size_t count) { return read(fd, buffer, count); }
ssize_t RealWrite(int fd, const void* buffer, size_t count) { return write(fd, buffer, count); }
// The descriptor dup2 makes lacks close-on-exec, so it survives an exec that closes the pipe ends
// from RealPipe.
int RealDup2(int from, int to) { return dup2(from, to); }
int RealGetPasswordEntry(const char* name, passwd* entry, char* buffer, size_t size, passwd** result) {
    return getpwnam_r(name, entry, buffer, size, result);
}
unsigned RealChildPause(unsigned seconds) { return sleep(seconds); }

// The entries are matched by position, so their order must follow the members of UIChannelCalls.
constexpr UIChannelCalls cRealCalls{&RealPipe,  &RealFork,  &RealClose,
                                    &RealRead,  &RealWrite, &RealDup2,
                                    &RealGetPasswordEntry,  &RealChildPause};

}  // namespace

UIChannelCalls& UIChannelCalls::The() {
    static ProcessWide<UIChannelCalls> calls{cRealCalls};
    return *calls;
}

const UIChannelCalls& UIChannelCalls::Real() { return cRealCalls; }
