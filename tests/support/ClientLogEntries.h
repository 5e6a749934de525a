// The entries of today's client log as the agent wrote them (without the
// file's header and "At" lines), for tests that check what was logged.
// Single-threaded: read after the code under test has run.
#pragma once

#include <string>
#include <vector>

#include "runtime/logs/Log.h"
#include "support/TestSupport.h"

namespace testsupport {

// Empty when there is no log for today.
inline std::vector<std::string> ClientLogEntries() {
    std::vector<std::string> entries;
    std::string text;
    try {
        text = ReadWholeFile(LogDate(0).PathLocation().FullPathName());
    } catch (...) {
        return entries;
    }
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = text.substr(start, end - start);
        if (line.rfind("   ", 0) == 0) entries.push_back(line.substr(3));
    }
    return entries;
}

// Whether some entry contains text.
inline bool ClientLogHas(const std::string& text) {
    for (const std::string& entry : ClientLogEntries()) {
        if (entry.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace testsupport
