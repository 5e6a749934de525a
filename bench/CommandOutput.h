// CommandOutput: runs a shell command (a benchmark's peer or a fixture
// maker) and gives what it wrote to its standard output. Throws
// std::runtime_error when the command cannot be started or exits with a
// status other than 0. Any thread; blocks until the command ends.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

inline std::string CommandOutput(const std::string& command) {
    std::FILE* child = ::popen(command.c_str(), "r");
    if (!child) throw std::runtime_error("cannot run " + command);
    std::string answer;
    char piece[4096];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, child)) > 0;) answer.append(piece, n);
    if (::pclose(child) != 0) throw std::runtime_error(command + " failed");
    return answer;
}
