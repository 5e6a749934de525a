#include "formats/container/CompressedFileReadingLoop.h"

void CompressedFileReadingLoop::Start(const FileReadingPath& path, uint64_t byteLimit) {
    m_chunk = ConstData();
    m_reader.Start(path, byteLimit);
    if (m_reader.Unfinished()) Read();
}

void CompressedFileReadingLoop::Read() {
    Buffer out(m_buffer);
    m_reader >> out;
    m_chunk = out.Used();
}

CompressedFileReadingLoop& CompressedFileReadingLoop::operator++() {
    if (m_reader.Finished()) {
        m_chunk = ConstData();
    } else {
        Read();
    }
    return *this;
}
