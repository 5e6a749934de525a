#include "notifyui/text/UFormatIterator.h"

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
    // Texts and names are short: a plain scan beats the library call.
    const uint8_t* open = m_current;
    while (open < end && *open != '{') ++open;
    if (open != m_current) {
        m_segment = UFormatSegment{false, UStringRef<UTF8>{m_current, open, false}};
        m_next = open;
        return;
    }
    const uint8_t* close = open + 1;
    while (close < end && *close != '}') ++close;
    if (close == end) throw BadFormatStringError();
    m_segment = UFormatSegment{true, UStringRef<UTF8>{open + 1, close, false}};
    m_next = close + 1;
}
