#include "reporting/usage/MeasureLogReader.h"

#include "runtime/files/FileErrors.h"

bool MeasureLogReader::Open(const FileLocation& log) {
    if (m_file.IsOpen()) return true;
    m_cursorSet = false;
    try {
        m_file.OpenExisting(log);
    } catch (const FileNotFoundError&) {
        // Nothing recorded yet (or the log was reset): no records.
        return false;
    }
    return true;
}

void MeasureLogReader::Close() {
    m_cursorSet = false;
    m_file.CloseQuietly();
}

void MeasureLogReader::StartAt(uint64_t offset) {
    m_loop.Start(m_file, offset);
    m_next = offset;
    m_atLineStart = true;
    m_advancePending = false;
    m_cursorSet = true;
}
