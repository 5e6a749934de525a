#include "notifyui/text/UFormatIterator.h"

#include <cstring>

#include "notifyui/text/FormatErrors.h"

UFormatIterator::UFormatIterator(UStringRef<UTF8> format)
    : m_format(format), m_current(format.begin), m_next(format.begin) {
    GetNextSegment();
}

UFormatIterator UFormatIterator::End(UStringRef<UTF8> format) {
    return UFormatIterator(format, format.end);
}

void UFormatIterator::GetNextSegment() {
    const uint8_t* end = m_format.end;
    if (m_current == end) {
        m_segment = UFormatSegment{false, UStringRef<UTF8>{m_current, m_current, false}};
        m_next = m_current;
        return;
    }
    const size_t left = static_cast<size_t>(end - m_current);
    const auto* open = static_cast<const uint8_t*>(std::memchr(m_current, '{', left));
    if (open != m_current) {
        const uint8_t* stop = open ? open : end;
        m_segment = UFormatSegment{false, UStringRef<UTF8>{m_current, stop, false}};
        m_next = stop;
        return;
    }
    const auto* close = static_cast<const uint8_t*>(std::memchr(open + 1, '}', left - 1));
    if (!close) throw BadFormatStringError();
    m_segment = UFormatSegment{true, UStringRef<UTF8>{open + 1, close, false}};
    m_next = close + 1;
}
