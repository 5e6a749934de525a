// VirtualDisplay: an X server of its own for a test (Xvfb), on the first
// free display number, which the server picks and reports (-displayfd), so
// tests running side by side never share one. The server runs in a process
// group of its own and is ended with it when the object goes, also when the
// test fails. Xdotool runs the xdotool command against it. One test thread
// owns it.
#pragma once

#include <string>

#include "support/PeerProcess.h"
#include "support/TestSupport.h"

namespace testsupport {

class VirtualDisplay {
public:
    VirtualDisplay()
        : m_server({"sh", "-c",
                    "exec Xvfb -displayfd 1 -nolisten tcp -noreset -screen 0 1024x768x24 2>/dev/null"},
                   true),
          m_name(":" + m_server.FirstLine()) {}

    // ":<number>", the value for DISPLAY or -display.
    const std::string& Name() const { return m_name; }

    // Runs xdotool with the arguments (already quoted for the shell) on this
    // display.
    ProcessResult Xdotool(const std::string& arguments) const {
        return RunCommand("DISPLAY='" + m_name + "' xdotool " + arguments);
    }

private:
    PeerProcess m_server;
    std::string m_name;
};

}  // namespace testsupport
