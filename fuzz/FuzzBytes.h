// FuzzBytes: reads a fuzz input front to back as big-endian numbers; past
// its end every byte is 0, so a short input still drives a whole run. For
// the libFuzzer targets only.
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The next count bytes (at most 8) as one number.
    uint64_t Take(size_t count) {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) value = (value << 8) | (m_at < m_size ? m_data[m_at++] : 0);
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
