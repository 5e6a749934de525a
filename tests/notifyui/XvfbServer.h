// XvfbServer: an Xvfb X server with one 640x480 screen on a display it picks
// itself (-displayfd), or on the display named (":0", without a lock file:
// for a test in a mount namespace of its own), started by the constructor
// and ended (SIGTERM, then waited for) by the destructor, so a failing test
// stops it too. Name() is ":N" once the server is ready, empty when it did
// not start. Owned by one test thread.
#pragma once

#include <sys/types.h>

#include <string>

class XvfbServer {
public:
    explicit XvfbServer(const std::string& display = "");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};
