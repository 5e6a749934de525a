#include "actions/downloads/JobRetryState.h"

#include <atomic>
#include <string>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/ReadFile.h"

JobRetryState::JobRetryState(const FileLocation& jobDirectory) : m_jobDirectory(jobDirectory) {}

FileLocation JobRetryState::Location() const { return FileLocation(m_jobDirectory, cFileName); }

uint32_t JobRetryState::NowMinutes() {
    const int64_t seconds = Instant::Now().WholeSeconds();
    return seconds <= 0 ? 0 : static_cast<uint32_t>(seconds / 60);
}

bool JobRetryState::Decode(ConstData bytes, uint32_t& format, uint32_t& count, uint32_t& minutes) {
    format = cFormatWord;
    count = 0;
    minutes = 0;
    if (bytes.Length() < cRecordSize) return false;
    uint32_t f = 0, c = 0, m = 0;
    ConstData rest = bytes >> BigEndian<4>(f);
    rest = rest >> BigEndian<4>(c);
    rest >> BigEndian<4>(m);
    format = f;
    count = c;
    minutes = m;
    return true;
}

void JobRetryState::Encode(uint32_t format, uint32_t count, uint32_t minutes, unsigned char out[cRecordSize]) {
    Data rest(out, cRecordSize);
    rest = rest << BigEndian<4>(format);
    rest = rest << BigEndian<4>(count);
    rest << BigEndian<4>(minutes);
}

bool JobRetryState::ReadRetryData() {
    std::string bytes;
    try {
        StringReceiver receiver(bytes);
        ReadFile(Location(), receiver, 0, cRecordSize);
    } catch (const std::exception&) {
        bytes.clear();
    }
    return Decode(ConstData(bytes.data(), static_cast<uint32_t>(bytes.size())), m_format, m_count, m_minutes);
}

void JobRetryState::WriteRetryData() {
    unsigned char record[cRecordSize];
    Encode(m_format, m_count, m_minutes, record);
    try {
        // Through a flushed temporary file and a rename: a crash or a full
        // disk leaves the old record whole, never a cut one that reads as
        // "no retry data" and lets the job run again at once.
        const FileLocation target = Location();
        FileReplacement::ReplaceWith(target, FileLocation(m_jobDirectory, "retry.tmp"),
                                     ConstData(record, cRecordSize));
    } catch (const std::exception&) {
    }
}

void JobRetryState::DeleteRetryState() {
    try {
        FileUtilities::ForceNonexistence(Location());
    } catch (const std::exception&) {
    }
}

bool JobRetryState::TimeToRetry(uint32_t interval, uint32_t maximum, uint32_t& inForce) {
    if (!ReadRetryData()) return true;
    uint64_t wait = interval;
    for (uint32_t i = 1; i < m_count && wait < maximum; ++i) wait *= 2;
    if (wait > maximum) wait = maximum;
    inForce = static_cast<uint32_t>(wait);
    const uint32_t now = NowMinutes();
    if (now - inForce >= m_minutes) return true;
    return m_minutes >= now + inForce;
}
