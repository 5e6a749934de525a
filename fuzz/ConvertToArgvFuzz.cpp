// Command-line splitting on arbitrary text: never reads past the line, and
// every argument it makes is a NUL-terminated copy no longer than the line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "evaluation/RelevanceSubstitution.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str();  // a command line ends at its first NUL
    char** argv = RelevanceSubstitution::ConvertToArgv(line.c_str());
    if (!argv) return 0;
    size_t total = 0;
    for (char** p = argv; *p; ++p) {
        total += std::strlen(*p);
        std::free(*p);
    }
    std::free(argv);
    if (total > line.size()) __builtin_trap();
    return 0;
}
