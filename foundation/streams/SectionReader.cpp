#include "foundation/streams/SectionReader.h"

bool SectionReader::Finished() const {
    if (m_remaining == 0) return true;
    return m_source->Finished();
}

void SectionReader::operator>>(Buffer& buffer) {
    // A room is at most 0xFFFFFFFF bytes, so a larger remainder never cuts it.
    static constexpr uint64_t cLargestRoom = 0xFFFFFFFFu;
    uint32_t room = buffer.UnusedLength();
    if (m_remaining < cLargestRoom && m_remaining < room) room = static_cast<uint32_t>(m_remaining);
    if (room == 0 || !m_source) return;
    Buffer part(Data(buffer.Current(), room));
    *m_source >> part;
    const uint32_t count = part.UsedLength();
    m_remaining -= count;
    buffer.Advance(count);
}
