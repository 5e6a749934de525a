#include "notifyui/text/FormatFile.h"

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"

namespace {

// The file's bytes and a 0 after them.
SizedAutoArray<uint8_t> ReadWhole(const FileLocation& location) {
    FileReadingPath path(location);
    const uint64_t size = path.Length();
    if (size >= UINT32_MAX) throw FileTooLargeError();
    const uint32_t length = static_cast<uint32_t>(size);
    // One byte more than the file, so an empty file still has a buffer.
    SizedAutoArray<uint8_t> bytes = CreateArray<uint8_t>(length + 1);
    FileReader reader(path, 0);
    reader >> Data(bytes.Begin(), length);
    bytes.Begin()[length] = 0;
    return bytes;
}

}  // namespace

FormatFile::FormatFile(const FileLocation& location)
    : m_bytes(ReadWhole(location)),
      m_length(m_bytes.Length() - 1),
      m_overrides(UStringRef<UTF8>{m_bytes.Begin(), m_bytes.Begin() + m_length, false}) {}
