#include "runtime/files/FileReader.h"

#include <cerrno>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"

FileReader::FileReader(const FileReadingPath& path, uint64_t offset) { Start(path, offset); }

void FileReader::Start(const FileReadingPath& path, uint64_t offset) {
    m_path = &path;
    m_position = offset;
    m_lengthAtStart = path.Length();
    m_peeked = false;
    m_atEnd = false;
}

void FileReader::ThrowError(int error) { FileErrors::ThrowReaderError(error); }

bool FileReader::Unfinished() const {
    if (!m_path) return false;
    uint64_t length = m_path->Length();
    if (length != FileReadingPath::cNoLength) return m_position < length;
    if (m_atEnd) return false;
    if (m_peeked) return true;
    ssize_t got = FileSystemCalls::The().PRead(m_path->Descriptor(), &m_peekByte, 1, static_cast<off_t>(m_position));
    if (got == 1) {
        m_peeked = true;
        return true;
    }
    m_atEnd = true;
    return false;
}

uint32_t FileReader::Peek(Data span) const {
    if (!m_path || span.IsEmpty()) return 0;
    ssize_t got =
        FileSystemCalls::The().PRead(m_path->Descriptor(), span.Start(), span.Length(), static_cast<off_t>(m_position));
    if (got < 0) ThrowError(errno);
    return static_cast<uint32_t>(got);
}

void FileReader::operator>>(Buffer& cursor) {
    m_peeked = false;
    if (!m_path) throw FileNotOpenError();
    ssize_t got = FileSystemCalls::The().PRead(m_path->Descriptor(), cursor.Current(), cursor.UnusedLength(),
                                                static_cast<off_t>(m_position));
    if (got < 0) ThrowError(errno);
    cursor.Advance(static_cast<uint32_t>(got));
    m_position += static_cast<uint64_t>(got);
}

void FileReader::operator>>(Data span) {
    if (span.IsEmpty()) return;
    Buffer cursor(span);
    // A regular file only reads short at its end; the read is repeated until
    // the span is full or a read brings nothing.
    while (!cursor.Exhausted()) {
        uint32_t before = cursor.UsedLength();
        *this >> cursor;
        if (cursor.UsedLength() == before) ThrowError(FileErrors::cShortRead);
    }
}
