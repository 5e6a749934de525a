#include "formats/mime/DelimiterPattern.h"

#include <cstring>

void DelimiterPattern::Set(ConstData boundary) {
    if (boundary.Length() > cMaxBoundaryLength) throw MultipartBoundaryTooLong();
    m_bytes[0] = '-';
    m_bytes[1] = '-';
    if (!boundary.IsEmpty()) std::memcpy(m_bytes + 2, boundary.Start(), boundary.Length());
    m_bytes[2 + boundary.Length()] = '-';
    m_bytes[3 + boundary.Length()] = '-';
    m_length = boundary.Length() + 4;
}
