// The inspector module stager on arbitrary module messages: the input is the
// MIME message, put in a compressed container and staged by NewModule into a
// scratch stage directory. Whatever the message, NewModule must not throw,
// must leave no temporary file, and may create at most one plain file in the
// stage directory (never anything outside it).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <zlib.h>

#include "evaluation/modules/NewModule.h"

namespace {

std::string Container(const uint8_t* data, size_t size) {
    uLongf length = compressBound(size);
    std::string out(12 + length, '\0');
    if (compress(reinterpret_cast<Bytef*>(&out[12]), &length, data, size) != Z_OK) abort();
    out.resize(12 + length);
    out.replace(0, 8, std::string("##SC001\0", 8));
    const uLong crc = crc32(0, data, static_cast<uInt>(size));
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return out;
}

// Made for each input and removed after it, so nothing is left behind
// however the fuzzer ends.
const std::filesystem::path& Scratch() {
    static const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("ziv-module-fuzz-" + std::to_string(getpid()));
    return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::filesystem::path& scratch = Scratch();
    std::filesystem::create_directories(scratch / "stage");
    const std::filesystem::path source = scratch / "download", stage = scratch / "stage", temp = scratch / "module.tmp";
    std::ofstream(source, std::ios::binary) << Container(data, size);
    NewModule(FileLocation(source.c_str()), FileLocation(stage.c_str()), FileLocation(temp.c_str()));
    if (std::filesystem::exists(temp)) abort();
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(stage)) {
        if (!entry.is_regular_file()) abort();
        ++entries;
    }
    if (entries > 1) abort();
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        const std::string name = entry.path().filename().string();
        if (name != "download" && name != "stage") abort();
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
