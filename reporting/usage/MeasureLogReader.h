// MeasureLogReader: the measure logger's reading side of "measure.log": the
// open file and a line cursor over it that a walk leaves where it stopped,
// so that a usage query asking event after event reads the log once rather
// than a buffer's worth per event. A walk from any other offset starts
// afresh. Owned by its logger, which closes it before every write; main
// thread only. Read errors pass on (the file layer's FileIOError kinds).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "reporting/usage/MeasureRecord.h"
#include "runtime/files/FileLineLoop.h"
#include "runtime/files/FileReadingPath.h"

class MeasureLogReader {
public:
    MeasureLogReader() : m_loop(Data(m_buffer.data(), cBufferSize)) {}
    MeasureLogReader(const MeasureLogReader&) = delete;
    MeasureLogReader& operator=(const MeasureLogReader&) = delete;

    // Opens the log when it is closed; false when there is no log. Other
    // failures to open pass on.
    bool Open(const FileLocation& log);
    void Close();
    // The open log's length.
    uint64_t Length() const { return m_file.Length(); }

    // Gives each whole record from offset on (one that starts a line and
    // ends in a line break) to visit(line, its offset, the offset after it).
    // A piece of a line longer than the buffer, and a last line without its
    // break, are passed over. visit returns false to stop there: Walk then
    // returns false; at the end of the log, true.
    template <typename Visit>
    bool Walk(uint64_t offset, Visit visit);

private:
    // Every record the logger writes fits in the buffer whole.
    static constexpr uint32_t cBufferSize = MeasureRecord::cMaxAppRecordSize;

    void StartAt(uint64_t offset);

    FileReadingPath m_file;
    std::array<byte, cBufferSize> m_buffer{};
    FileLineLoop m_loop;
    // Where the cursor stands: the offset of the line after the last one
    // given, whether the loop still shows that last line, whether the next
    // line starts a line; valid only while cursorSet.
    uint64_t m_next = 0;
    bool m_advancePending = false;
    bool m_atLineStart = true;
    bool m_cursorSet = false;
};

template <typename Visit>
bool MeasureLogReader::Walk(uint64_t offset, Visit visit) {
    if (!m_cursorSet || m_next != offset) {
        StartAt(offset);
    } else if (m_advancePending) {
        ++m_loop;
    }
    m_advancePending = false;
    for (; m_loop.Unfinished(); ++m_loop) {
        const uint64_t lineStart = m_next;
        const bool hasBreak = !m_loop.LineBreak().IsEmpty();
        m_next += m_loop.Line().Length() + m_loop.LineBreak().Length();
        const bool whole = m_atLineStart && hasBreak;
        m_atLineStart = hasBreak;
        if (!whole) continue;
        if (!visit(MeasureRecord::SplitLine(m_loop.Line()), lineStart, m_next)) {
            m_advancePending = true;
            return false;
        }
    }
    // The log may grow after the end: the next walk reads it anew.
    m_cursorSet = false;
    return true;
}
