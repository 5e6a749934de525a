/*
 * Forks a child that becomes Xvfb and blocks until the server has written its display number to a
 * pipe, so a non-empty name means that the display can be opened. The process id is kept even when
 * no number came, and the destructor then still ends and reaps the child.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

XvfbServer::XvfbServer(const std::string& display) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ends[0]);
        char fd[16];
        std::snprintf(fd, sizeof fd, "%d", ends[1]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (!display.empty()) {
            ::execlp("Xvfb", "Xvfb", display.c_str(), "-nolock", "-displayfd", fd, "-nolisten", "tcp", "-noreset",
                     "-screen", "0", "640x480x24", static_cast<char*>(nullptr));
        } else {
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-noreset", "-screen", "0",
                     "640x480x24", static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(ends[1]);
    char buffer[32] = {};
    size_t got = 0;
    // The number may arrive in pieces, so reading goes on to the newline; "99\n" becomes ":99". A
    // failed exec closes the pipe, which ends the loop.
    while (got < sizeof buffer - 1 && !std::strchr(buffer, '\n')) {
        const ssize_t n = ::read(ends[0], buffer + got, sizeof buffer - 1 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(ends[0]);
    if (!std::strchr(buffer, '\n')) return;
    char name[40];
    std::snprintf(name, sizeof name, ":%.*s", static_cast<int>(std::strcspn(buffer, "\n")), buffer);
    m_name = name;
}

XvfbServer::~XvfbServer() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}
