/*
 * Walks the records strictly forward: NextEntry reads a header and sets m_remaining to the data
 * size, and operator>> counts it down as data is handed out. That count alone tells where the next
 * header starts.
 */
#include "sites/gathering/SiteArchiveReader.h"

#include <algorithm>

#include "foundation/languages/TextToTime.h"

namespace {

constexpr byte cRecordMarker = '_';
constexpr uint32_t cSkipPiece = 4096;

}  // namespace

bool SiteArchiveReader::NextEntry() {
    if (m_ended) return false;
    // The caller may leave data unread; without this skip, the marker would be taken from the
    // middle of it.
    SkipRemaining();
    uint8_t marker = 0;
    m_plain >> LittleEndian<1>(marker);
    if (marker != cRecordMarker) throw FormatError();
    uint8_t nameLength = 0;
    m_plain >> LittleEndian<1>(nameLength);
    if (nameLength == 0) {
        m_ended = true;
        m_entry = SiteArchiveEntry();
        return false;
    }
    m_entry.name = ReadCountedText(nameLength);
    uint8_t dateLength = 0;
    m_plain >> LittleEndian<1>(dateLength);
    if (dateLength == 0) throw FormatError();
    m_entry.dateText = ReadCountedText(dateLength);
    m_entry.date = TextToTime(m_entry.dateText.AsConstData());
    m_plain >> LittleEndian<4>(m_entry.size);
    m_remaining = m_entry.size;
    return true;
}

Stringy SiteArchiveReader::ReadCountedText(uint8_t length) {
    byte text[255];
    m_plain >> Data(text, length);
    return Stringy(text, length);
}

void SiteArchiveReader::SkipRemaining() {
    byte piece[cSkipPiece];
    while (m_remaining > 0) {
        // A rest of 10000 bytes goes in pieces of 4096, 4096 and 1808.
        uint32_t count = std::min(m_remaining, cSkipPiece);
        m_plain >> Data(piece, count);
        m_remaining -= count;
    }
}

void SiteArchiveReader::operator>>(Buffer& buffer) {
    if (m_remaining == 0) return;
    uint32_t room = std::min(buffer.UnusedLength(), m_remaining);
    if (room == 0) return;
    // With 100 bytes free and 30 remaining, the source sees a buffer of 30 and cannot run into the
    // next record.
    Buffer limited(Data(buffer.Current(), room));
    m_plain >> limited;
    if (limited.UsedLength() == 0 && m_plain.Finished()) throw NoMoreData();
    buffer.Advance(limited.UsedLength());
    m_remaining -= limited.UsedLength();
}
