#include "foundation/bytes/ConstData.h"

#include <algorithm>

ConstData ConstData::operator>>(Data out) const {
    uint32_t count = std::min(Length(), out.Length());
    if (count) std::memmove(out.Start(), m_start, count);
    return ConstData(m_start + count, m_end);
}

Data Data::operator<<(ConstData in) const {
    uint32_t count = std::min(in.Length(), Length());
    // memmove copies backwards when the input starts before the output and
    // forwards otherwise, which is exactly the overlap rule.
    if (count) std::memmove(m_start, in.Start(), count);
    return Data(m_start + count, m_end);
}

bool ConstData::StartsWith(ConstData prefix) const {
    if (prefix.Length() > Length()) return false;
    return prefix.IsEmpty() || std::memcmp(m_start, prefix.Start(), prefix.Length()) == 0;
}

bool ConstData::EndsWith(ConstData suffix) const {
    if (suffix.Length() > Length()) return false;
    return suffix.IsEmpty() || std::memcmp(m_end - suffix.Length(), suffix.Start(), suffix.Length()) == 0;
}

bool ConstData::Contains(ConstData needle) const {
    if (needle.Length() > Length()) return false;
    if (needle.IsEmpty()) return true;
    const uint32_t last = Length() - needle.Length();
    for (uint32_t i = 0; i <= last; ++i) {
        if (m_start[i] == needle[0] && std::memcmp(m_start + i, needle.Start(), needle.Length()) == 0) return true;
    }
    return false;
}

Buffer& operator<<(Buffer& out, ConstBuffer& in) {
    uint32_t count = std::min(in.UnreadLength(), out.UnusedLength());
    if (count) std::memmove(out.Current(), in.Current(), count);
    out.Advance(count);
    in.Advance(count);
    return out;
}

bool operator==(ConstData a, ConstData b) {
    if (a.Length() != b.Length()) return false;
    return a.IsEmpty() || std::memcmp(a.Start(), b.Start(), a.Length()) == 0;
}

int32_t Compare(ConstData a, ConstData b) {
    const uint32_t common = std::min(a.Length(), b.Length());
    for (uint32_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) return static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]);
    }
    if (a.Length() < b.Length()) return -1;
    if (a.Length() > b.Length()) return 1;
    return 0;
}

int32_t CompareReversed(ConstData a, ConstData b) {
    const uint32_t common = std::min(a.Length(), b.Length());
    for (uint32_t k = 0; k < common; ++k) {
        byte x = a[a.Length() - 1 - k];
        byte y = b[b.Length() - 1 - k];
        if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    }
    if (a.Length() < b.Length()) return -1;
    if (a.Length() > b.Length()) return 1;
    return 0;
}

bool operator<(ConstData a, ConstData b) { return Compare(a, b) < 0; }

bool operator<=(ConstData a, ConstData b) { return Compare(a, b) <= 0; }

std::string MakeString(ConstData data) {
    if (!data.Start()) return std::string();
    return std::string(data.Chars(), data.Length());
}
