// The system calls of the notification program's channel, reached through
// one process-wide table of function pointers, so that tests can make a pipe,
// the fork or a close fail, interrupt or shorten reads and writes, answer for
// the password database. (The channel's clock is the process's, Instant::Now.)
// The table holds
// the real calls unless a test replaced an entry; replace entries only while
// no channel runs, and restore them with a UIChannelCallsOverride guard. The
// child of a fork calls only Close, Dup2, Write, ChildPause and the exec
// itself through it, so entries a test sets must stay async-signal-safe.
#pragma once

#include <pwd.h>
#include <sys/types.h>

#include <cstddef>

#include "foundation/time/Instant.h"

struct UIChannelCalls {
    // pipe2 with O_CLOEXEC: the agent's ends never reach other children.
    int (*Pipe)(int ends[2]);
    pid_t (*Fork)();
    int (*Close)(int fd);
    ssize_t (*Read)(int fd, void* buffer, size_t count);
    ssize_t (*Write)(int fd, const void* buffer, size_t count);
    int (*Dup2)(int from, int to);
    // getpwnam_r: 0 with *result null when there is no such user.
    int (*GetPasswordEntry)(const char* name, passwd* entry, char* buffer, size_t size, passwd** result);
    // The pause of a child whose set-up failed, before it exits.
    unsigned (*ChildPause)(unsigned seconds);

    static UIChannelCalls& The();
    static const UIChannelCalls& Real();
};

// Scope guard for tests: puts the whole table back when it goes.
class UIChannelCallsOverride {
public:
    UIChannelCallsOverride() : m_saved(UIChannelCalls::The()) {}
    ~UIChannelCallsOverride() { UIChannelCalls::The() = m_saved; }
    UIChannelCallsOverride(const UIChannelCallsOverride&) = delete;
    UIChannelCallsOverride& operator=(const UIChannelCallsOverride&) = delete;

    UIChannelCalls& Calls() { return UIChannelCalls::The(); }

private:
    UIChannelCalls m_saved;
};
