// The archive stream reader on arbitrary bytes from memory, read in chunks
// of a size taken from the input, plain or through the compressed container
// with a byte limit: it must end with the extraction or a defined refusal,
// never write outside its destination, never leave a temporary file behind,
// and never extract more than the limit lets through.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataReader.h"
#include "formats/container/CompressedFileReader.h"
#include "reporting/uploads/ArchiveReader.h"

namespace {

class SpanReader : public DataReader {
public:
    SpanReader(ConstData bytes, uint32_t step) : m_bytes(bytes), m_step(step) {}
    bool Finished() const override { return m_at == m_bytes.Length(); }
    using DataReader::operator>>;
    void operator>>(Buffer& buffer) override {
        uint32_t n = m_bytes.Length() - m_at;
        if (n > m_step) n = m_step;
        if (n > buffer.UnusedLength()) n = buffer.UnusedLength();
        buffer << ConstData(m_bytes.Start() + m_at, n);
        m_at += n;
    }

private:
    ConstData m_bytes;
    uint32_t m_step;
    uint32_t m_at = 0;
};

constexpr uint64_t cLimit = 1 << 20;

// A scratch folder for the run, made once in memory where there is such a
// file system (each extracted file is flushed), holding the destination.
const std::filesystem::path& Root() {
    static const std::filesystem::path path = [] {
        std::string pattern = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        pattern += "/ReadArchiveFuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return path;
}

// Everything below the root must be inside the destination, no temporary
// file of a replacement may remain, and no file may exceed the limit.
// (An input that names such a file itself may extract one.)
void CheckTree(const std::filesystem::path& destination, bool namesTemporaries) {
    for (const auto& entry : std::filesystem::directory_iterator(Root())) {
        if (entry.path() != destination) std::abort();
    }
    uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destination)) {
        if (!namesTemporaries && entry.path().filename().string().starts_with("__a_big")) std::abort();
        if (entry.is_symlink()) std::abort();
        if (entry.is_regular_file()) total += entry.file_size();
    }
    if (total > cLimit) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const bool container = data[0] & 1;
    const uint32_t step = 1 + (data[0] >> 1) % 64;
    const ConstData bytes(data + 1, static_cast<uint32_t>(size - 1));

    const std::filesystem::path destination = Root() / "dest";
    std::filesystem::remove_all(destination);
    std::filesystem::create_directory(destination);
    try {
        SpanReader source(bytes, step);
        if (container) {
            CompressedFileReader reader(source, cLimit);
            ReadArchive(reader, FileLocation(destination.c_str()));
        } else {
            ReadArchive(source, FileLocation(destination.c_str()));
        }
    } catch (const DebuggableException&) {
        // A refusal of the stream is an answer.
    }
    static const char cTemporaryPrefix[] = "__a_big";
    CheckTree(destination, bytes.Contains(ConstData(cTemporaryPrefix)));
    return 0;
}
