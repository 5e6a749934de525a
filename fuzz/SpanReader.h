// SpanReader: a DataReader over bytes in memory that hands them out at most
// step bytes per read, so that the fuzz targets also drive their readers'
// refilling across every possible cut. For the libFuzzer targets only.
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReader.h"

class SpanReader : public DataReader {
public:
    SpanReader(ConstData bytes, uint32_t step) : m_bytes(bytes), m_step(step == 0 ? 1 : step) {}
    bool Finished() const override { return m_at == m_bytes.Length(); }
    using DataReader::operator>>;
    void operator>>(Buffer& buffer) override {
        const uint32_t n = std::min({m_bytes.Length() - m_at, m_step, buffer.UnusedLength()});
        buffer << ConstData(m_bytes.Start() + m_at, n);
        m_at += n;
    }
    // How many bytes were read so far.
    uint32_t At() const { return m_at; }

private:
    ConstData m_bytes;
    uint32_t m_step;
    uint32_t m_at = 0;
};
