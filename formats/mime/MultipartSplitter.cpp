#include "formats/mime/MultipartSplitter.h"

#include <cstring>

#include "foundation/streams/LineCutter.h"

namespace {

// A line that matched all but this many pattern bytes began with "--" boundary.
constexpr uint32_t cDelimiterSlack = 2;

}  // namespace

void MultipartSplitter::Start(uint32_t position) {
    m_matching = true;
    m_noHeldBreak = true;
    m_state = cPreamble;
    m_matched = 0;
    m_current = &LineReceiver::ignore;
    m_heldBreak = Range<uint32_t>{position, position};
}

void MultipartSplitter::GiveUpMatch() {
    m_matching = false;
    if (!m_noHeldBreak) m_current->ReceiveLineBreak(m_heldBreak);
    if (m_matched > 0) m_current->Receive(m_pattern.Bytes().Sub(0, m_matched));
}

void MultipartSplitter::Receive(ConstData text) {
    if (!m_matching) {
        m_current->Receive(text);
        return;
    }
    const uint32_t agreed = m_pattern.Match(m_matched, text);
    m_matched += agreed;
    const ConstData rest = text.From(agreed);
    if (rest.IsEmpty()) return;
    if (Remaining() <= cDelimiterSlack) {
        // A delimiter line with more text on it: the text is dropped.
        LineReceiver* ended = m_current;
        m_current = &LineReceiver::ignore;
        m_matching = false;
        ended->ReceiveEnd(m_heldBreak.begin);
        return;
    }
    GiveUpMatch();
    m_current->Receive(rest);
}

void MultipartSplitter::EndSectionAtDelimiter(uint32_t nextStart) {
    LineReceiver* ended = m_current;
    m_current = &LineReceiver::ignore;
    ended->ReceiveEnd(m_heldBreak.begin);
    if (Remaining() > 0) {
        m_state = cInPart;
        m_current = m_partReceiver;
        m_current->Start(nextStart);
    } else {
        m_state = cAfterFinal;
    }
}

void MultipartSplitter::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    if (m_matching && Remaining() > cDelimiterSlack) GiveUpMatch();
    if (Remaining() > cDelimiterSlack) {
        m_heldBreak = lineBreak;
        m_noHeldBreak = false;
    } else {
        EndSectionAtDelimiter(lineBreak.end);
        m_noHeldBreak = true;
        m_heldBreak = Range<uint32_t>{lineBreak.end, lineBreak.end};
    }
    m_matching = m_state != cAfterFinal;
    m_matched = 0;
}

void MultipartSplitter::ReceiveEnd(uint32_t position) {
    if (m_matching && Remaining() > cDelimiterSlack) GiveUpMatch();
    if (Remaining() <= cDelimiterSlack) EndSectionAtDelimiter(position);
    LineReceiver* ended = m_current;
    m_current = &LineReceiver::ignore;
    ended->ReceiveEnd(position);
}

const byte* MultipartSplitter::FindDelimiterLine(const byte* runStart, const byte* from, const byte* end) const {
    const uint32_t prefixLength = m_pattern.Length() - cDelimiterSlack;
    const byte* const prefix = m_pattern.Bytes().Start();
    const byte* p = from;
    while (static_cast<size_t>(end - p) >= prefixLength) {
        const void* hit = ::memmem(p, static_cast<size_t>(end - p), prefix, prefixLength);
        if (!hit) break;
        const byte* const at = static_cast<const byte*>(hit);
        if (at == runStart || LineCutter::IsBreakByte(at[-1])) return at;
        p = at + 1;
    }
    return end;
}

void MultipartSplitter::PassLinesHoldingBreak(const byte* from, const byte* to, uint32_t position) {
    // The first of these lines is no delimiter line: the break held before it
    // is the section's.
    if (!m_noHeldBreak) m_current->ReceiveLineBreak(m_heldBreak);
    const uint32_t breakLength = LineCutter::LastBreakLength(from, to);
    const byte* const textEnd = to - breakLength;
    // The last line's text starts after the last break byte before it.
    const byte* lastLine = textEnd;
    while (lastLine != from && !LineCutter::IsBreakByte(lastLine[-1])) --lastLine;
    if (lastLine != from) m_current->ReceiveLines(ConstData(from, lastLine), position);
    if (lastLine != textEnd) m_current->Receive(ConstData(lastLine, textEnd));
    const uint32_t breakBegin = position + static_cast<uint32_t>(textEnd - from);
    m_heldBreak = Range<uint32_t>{breakBegin, breakBegin + breakLength};
    m_noHeldBreak = false;
}

void MultipartSplitter::ReceiveLines(ConstData lines, uint32_t position) {
    if (m_state == cAfterFinal) return;  // the epilogue is dropped
    const ConstData prefix = m_pattern.Bytes().Sub(0, m_pattern.Length() - cDelimiterSlack);
    const bool prefixHasBreak = LineCutter::FindBreak(prefix.Start(), prefix.End()) != prefix.End();
    if (prefixHasBreak || !m_matching || m_matched != 0) {
        // No delimiter line can be found by searching: line by line.
        LineCutter::CutLines(lines, position, *this);
        return;
    }
    const byte* const start = lines.Start();
    const byte* const end = lines.End();
    const byte* p = start;
    while (p != end) {
        if (m_state == cAfterFinal) return;  // the epilogue is dropped
        const byte* const delimiter = FindDelimiterLine(start, p, end);
        const uint32_t at = position + static_cast<uint32_t>(p - start);
        if (delimiter != p) PassLinesHoldingBreak(p, delimiter, at);
        if (delimiter == end) return;
        // The delimiter line goes the plain way.
        const uint32_t delimiterAt = position + static_cast<uint32_t>(delimiter - start);
        p = delimiter + LineCutter::CutOneLine(ConstData(delimiter, end), delimiterAt, *this);
    }
}
