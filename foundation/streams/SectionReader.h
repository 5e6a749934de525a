// Limits a reader to its next n bytes: the section is finished after n bytes
// or when the source is. The source is not owned and must outlive the
// section; one thread at a time. Errors of the source pass through.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReader.h"

class SectionReader : public DataReader {
public:
    SectionReader() = default;
    SectionReader(DataReader& source, uint64_t length) { (*this)(source, length); }

    // The next `length` bytes of the source; returns the section.
    DataReader& operator()(DataReader& source, uint64_t length) {
        m_source = &source;
        m_length = length;
        m_remaining = length;
        return *this;
    }

    uint64_t Length() const { return m_length; }
    uint64_t Remaining() const { return m_remaining; }

    using DataReader::operator>>;
    // True once the section's bytes are read, else the source's Finished().
    bool Finished() const override;
    // The source reads into the buffer's room, cut to what remains of the
    // section.
    void operator>>(Buffer& buffer) override;

private:
    uint64_t m_length = 0;
    uint64_t m_remaining = 0;
    DataReader* m_source = nullptr;
};
