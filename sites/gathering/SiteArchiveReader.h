// SiteArchiveReader: the pull reader of the records of a site archive (the
// full-site and difference archives), over the plain bytes of its "##SC001"
// container. A record is "_" (0x5F), a name length byte (0 ends the
// archive), the name, a date length byte (not 0), the date text, a 4-byte
// little-endian data size and the data. The reader and its source belong to
// one thread; the source is not owned and must outlive the reader.
//
//   SiteArchiveReader archive(plainBytes);
//   while (archive.NextEntry()) { ... archive.Entry().name ...; archive >> buffer; }
#pragma once

#include <cstdint>

#include "foundation/streams/DataReader.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeObject.h"

struct SiteArchiveEntry {
    // 8-bit text, as the archive holds it (callers condition it before use).
    Stringy name;
    Stringy dateText;
    TimeObject date;
    uint32_t size = 0;
};

// A DataReader of the current entry's data: Finished when it is used up.
class SiteArchiveReader : public DataReader {
public:
    explicit SiteArchiveReader(DataReader& plain) : m_plain(plain) {}

    // Skips what is left of the current entry, then reads the next record's
    // header: false at the end record (no further field is read). Throws
    // FormatError for a marker other than "_" or a date length 0, the
    // date reader's exception (TextToTime) for a date it cannot read, and
    // NoMoreData or the source's exception when the archive ends inside a
    // record; the reader is then of no further use.
    bool NextEntry();
    const SiteArchiveEntry& Entry() const { return m_entry; }
    // Bytes of the current entry's data not yet read.
    uint32_t Remaining() const { return m_remaining; }

    bool Finished() const override { return m_remaining == 0; }
    using DataReader::operator>>;
    // Reads what is available, never past the current entry. NoMoreData
    // when the archive ends inside the entry.
    void operator>>(Buffer& buffer) override;

private:
    void SkipRemaining();
    Stringy ReadCountedText(uint8_t length);

    DataReader& m_plain;
    SiteArchiveEntry m_entry;
    uint32_t m_remaining = 0;
    bool m_ended = false;
};
