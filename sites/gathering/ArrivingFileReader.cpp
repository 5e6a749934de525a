#include "sites/gathering/ArrivingFileReader.h"

#include <chrono>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"

namespace {

constexpr std::chrono::microseconds cArrivalPoll{100};

}  // namespace

void ArrivingFileReader::End(bool whole) {
    // The writer has closed the file: its length is final.
    FileItem file;
    const uint64_t length = whole && file.TryToGet(m_location) ? file.Length() : 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_end) return;
        m_end = true;
        m_whole = whole;
        m_finalLength = length;
    }
    m_ended.notify_all();
}

bool ArrivingFileReader::Finished() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_end && m_whole && m_reader.Position() >= m_finalLength;
}

bool ArrivingFileReader::Open() {
    if (m_path.IsOpen()) return true;
    try {
        m_path.OpenExisting(m_location);
    } catch (const FileNotFoundError&) {
        // The writer has not made it yet.
        return false;
    }
    m_reader.Start(m_path, 0);
    return true;
}

void ArrivingFileReader::operator>>(Buffer& buffer) {
    if (buffer.Exhausted()) return;
    for (;;) {
        bool end = false;
        bool whole = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            end = m_end;
            whole = m_whole;
        }
        // What the writer wrote before it said it ended is all there now, so
        // a read that finds nothing after the end was seen is the true end.
        if (Open()) {
            const uint32_t before = buffer.UsedLength();
            m_reader >> buffer;
            if (buffer.UsedLength() != before) return;
            if (m_path.Length() < m_reader.Position()) throw ArrivalStartedOver();
        }
        if (end) {
            if (!whole) throw ArrivalCutShort();
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ended.wait_for(lock, cArrivalPoll, [this] { return m_end; });
    }
}
