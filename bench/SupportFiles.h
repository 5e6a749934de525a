// Support files for the UI-link benchmarks: count files of size
// pseudo-random bytes (the same bytes on every run) in folder, named
// <stem><i><extension>; the locations of all of them.
#pragma once

#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "foundation/strings/FileLocation.h"

inline std::set<FileLocation> WriteSupportFiles(const std::string& folder, uint32_t count, uint32_t size,
                                                const std::string& stem, const std::string& extension) {
    std::set<FileLocation> files;
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < count; ++i) {
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<char>(seed >> 24);
        }
        const std::string path = folder + "/" + stem + std::to_string(i) + extension;
        std::ofstream(path, std::ios::binary) << bytes;
        files.insert(FileLocation(path.c_str()));
    }
    return files;
}
