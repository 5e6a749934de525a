#include "runtime/FileLineLoop.h"

#include <cstring>

namespace {

constexpr byte cCR = '\r';
constexpr byte cLF = '\n';

bool IsBreakByte(byte b) { return b == cCR || b == cLF; }

}  // namespace

uint32_t FileLineLoop::FindLineEnd(ConstData data) {
    for (uint32_t i = 0; i < data.Length(); ++i) {
        if (IsBreakByte(data[i])) return i;
    }
    return data.Length();
}

ConstData FileLineLoop::InitialLineEnding(ConstData rest, bool atEndOfFile) {
    if (rest.IsEmpty()) return rest;
    if (rest.Length() >= 2) {
        bool pair = IsBreakByte(rest[1]) && rest[1] != rest[0];
        return rest.Sub(0, pair ? 2 : 1);
    }
    return atEndOfFile ? rest : rest.Sub(0, 0);
}

void FileLineLoop::Start(const FileReadingPath& path, uint64_t offset) {
    m_reader.Start(path, offset);
    m_dataEnd = m_buffer.Start();
    ReadFromFile();
    ScanForLine(m_buffer.Start(), m_buffer.Start());
}

void FileLineLoop::ReadFromFile() {
    Buffer room(Data(const_cast<byte*>(m_dataEnd), m_buffer.End()));
    while (!room.Exhausted() && m_reader.Unfinished()) {
        uint32_t before = room.UsedLength();
        m_reader >> room;
        if (room.UsedLength() == before) break;
    }
    m_dataEnd = room.Current();
}

void FileLineLoop::ScanForLine(const byte* lineStart, const byte* scanFrom) {
    ConstData scanned(scanFrom, m_dataEnd);
    const byte* lineEnd = scanFrom + FindLineEnd(scanned);
    m_line = ConstData(lineStart, lineEnd);
    ConstData rest(lineEnd, m_dataEnd);
    // Whether the file has ended matters only for a lone last byte; asking
    // costs system calls, so it is asked only then.
    bool atEndOfFile = rest.Length() == 1 && m_reader.Finished();
    m_lineBreak = InitialLineEnding(rest, atEndOfFile);
}

FileLineLoop& FileLineLoop::operator++() {
    if (Finished()) return *this;
    const byte* next = m_lineBreak.IsEmpty() ? m_line.End() : m_lineBreak.End();
    ScanForLine(next, next);
    if (!m_lineBreak.IsEmpty() || next == m_buffer.Start() || m_reader.Finished()) return *this;
    // The line runs to the end of the data (or its break is not yet decided):
    // move it to the front and fill the room behind it from the file.
    size_t kept = static_cast<size_t>(m_dataEnd - next);
    std::memmove(m_buffer.Start(), next, kept);
    m_dataEnd = m_buffer.Start() + kept;
    ReadFromFile();
    ScanForLine(m_buffer.Start(), m_buffer.Start());
    return *this;
}

bool FileLineLoop::Finished() const { return m_reader.Finished() && m_line.Start() == m_dataEnd; }
