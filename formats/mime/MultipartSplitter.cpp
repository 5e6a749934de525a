#include "formats/mime/MultipartSplitter.h"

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
