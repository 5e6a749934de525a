#include "runtime/files/FileReadingLoop.h"

#include "runtime/files/FileErrors.h"

FileReadingLoop::FileReadingLoop(Data buffer, const FileReadingPath& path, uint64_t from) : m_buffer(buffer) {
    Start(path, from);
}

FileReadingLoop::FileReadingLoop(Data buffer, const FileReadingPath& path, uint64_t from, uint64_t to)
    : m_buffer(buffer) {
    Start(path, from, to);
}

FileReadingLoop::FileReadingLoop(Data buffer, const FileReadingPath& path, Range<uint64_t> range)
    : m_buffer(buffer) {
    Start(path, range);
}

void FileReadingLoop::Start(const FileReadingPath& path, uint64_t from, uint64_t to) {
    m_reader.Start(path, from);
    m_chunk = ConstData();
    m_remaining = to > from ? to - from : 0;
    if (m_remaining > 0) ReadChunk();
}

void FileReadingLoop::Start(const FileReadingPath& path, uint64_t from) { Start(path, from, path.Length()); }

FileReadingLoop& FileReadingLoop::operator++() {
    m_remaining -= m_chunk.Length();
    m_chunk = ConstData();
    if (m_remaining > 0) ReadChunk();
    return *this;
}

void FileReadingLoop::ReadChunk() {
    if (m_reader.Finished()) throw FileReadingLoopEndOfFileError();
    Data room = m_buffer;
    if (m_remaining < room.Length()) room = room.Sub(0, static_cast<uint32_t>(m_remaining));
    Buffer cursor(room);
    m_reader >> cursor;
    m_chunk = cursor.Used();
}
