#include "runtime/files/FileLineLoop.h"

#include <cstring>

namespace {

constexpr byte cCR = '\r';
constexpr byte cLF = '\n';

bool IsBreakByte(byte b) { return b == cCR || b == cLF; }

// Break texts for breaks whose bytes are not in the buffer.
const byte cCRLF[] = {cCR, cLF};
const byte cLFCR[] = {cLF, cCR};

ConstData BreakText(byte first, bool pair) {
    const byte* text = first == cCR ? cCRLF : cLFCR;
    return ConstData(text, pair ? 2u : 1u);
}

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
    m_breakBytesInFile = 0;
    // A line that fills the whole buffer up to its break cannot be moved to
    // make room for the break; the break's bytes are looked at in the file.
    if (m_lineBreak.IsEmpty() && rest.Length() <= 1 && lineStart == m_buffer.Start() && m_dataEnd == m_buffer.End()) {
        TakeBreakFromTheFile(rest);
    }
}

void FileLineLoop::TakeBreakFromTheFile(ConstData rest) {
    byte ahead[2] = {};
    if (rest.Length() == 1) {
        uint32_t got = m_reader.Peek(Data(ahead, 1u));
        bool pair = got == 1 && IsBreakByte(ahead[0]) && ahead[0] != rest[0];
        m_lineBreak = pair ? BreakText(rest[0], true) : rest;
        m_breakBytesInFile = pair ? 1 : 0;
        return;
    }
    uint32_t got = m_reader.Peek(Data(ahead, 2u));
    if (got == 0 || !IsBreakByte(ahead[0])) return;
    bool pair = got == 2 && IsBreakByte(ahead[1]) && ahead[1] != ahead[0];
    m_lineBreak = BreakText(ahead[0], pair);
    m_breakBytesInFile = pair ? 2 : 1;
}

FileLineLoop& FileLineLoop::operator++() {
    if (Finished()) return *this;
    const byte* next = m_lineBreak.IsEmpty() ? m_line.End() : m_lineBreak.End();
    if (m_breakBytesInFile > 0) {
        next = m_dataEnd;
        m_reader.SetPosition(m_reader.Position() + m_breakBytesInFile);
    }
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

// The cheap test first: asking the reader costs system calls.
bool FileLineLoop::Finished() const { return m_line.Start() == m_dataEnd && m_reader.Finished(); }
