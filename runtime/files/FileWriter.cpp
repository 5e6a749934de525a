#include "runtime/files/FileWriter.h"

#include <cerrno>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"

namespace {

// A write that keeps storing nothing is given up instead of spinning.
constexpr int cMaxEmptyWrites = 16;

}  // namespace

FileWriter::FileWriter(const FileWritingPath& path, uint64_t offset) { Start(path, offset); }

void FileWriter::Start(const FileWritingPath& path, uint64_t offset) {
    m_path = &path;
    m_position = offset;
}

void FileWriter::ThrowError(int error) { FileErrors::ThrowWriterError(error); }

FileWriter& FileWriter::operator<<(ConstData data) {
    if (data.IsEmpty()) return *this;
    if (!m_path) throw FileNotOpenError();
    FileSystemCalls& calls = FileSystemCalls::The();
    const byte* next = data.Start();
    int emptyWrites = 0;
    while (next != data.End()) {
        size_t count = static_cast<size_t>(data.End() - next);
        ssize_t written = calls.PWrite(m_path->Descriptor(), next, count, static_cast<off_t>(m_position));
        if (written < 0) ThrowError(errno);
        if (written == 0 && ++emptyWrites == cMaxEmptyWrites) throw FileIOError();
        next += written;
        m_position += static_cast<uint64_t>(written);
    }
    return *this;
}

FileWriter& FileWriter::operator<<(const ConstBuffer& cursor) { return *this << cursor.Unread(); }
