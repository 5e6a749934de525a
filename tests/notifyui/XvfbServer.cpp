#include "XvfbServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

XvfbServer::XvfbServer() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ends[0]);
        const std::string fd = std::to_string(ends[1]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                 "640x480x24", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    char buffer[32] = {};
    size_t got = 0;
    while (got < sizeof buffer - 1 && !std::strchr(buffer, '\n')) {
        const ssize_t n = ::read(ends[0], buffer + got, sizeof buffer - 1 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(ends[0]);
    if (std::strchr(buffer, '\n')) m_name = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
}

XvfbServer::~XvfbServer() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}
