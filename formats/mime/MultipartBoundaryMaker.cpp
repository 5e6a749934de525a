#include "formats/mime/MultipartBoundaryMaker.h"

void MultipartBoundaryMaker::Start(uint32_t position) {
    m_matched = 0;
    m_heldBreak = Range<uint32_t>{position, position};
    m_lineDecided = false;
    m_afterFinal = false;
    m_breakHeld = false;
    m_receiver->Start(position);
}

void MultipartBoundaryMaker::FlushHeld() {
    if (m_breakHeld) {
        m_breakHeld = false;
        m_receiver->ReceiveLineBreak(m_heldBreak);
    }
    if (m_matched > 0) {
        const uint32_t matched = m_matched;
        m_matched = 0;
        m_receiver->Receive(m_pattern.Bytes().Sub(0, matched));
    }
}

void MultipartBoundaryMaker::Receive(ConstData text) {
    if (m_lineDecided) {
        if (!FoundBoundaryLine()) m_receiver->Receive(text);
        return;
    }
    const uint32_t agreed = m_pattern.Match(m_matched, text);
    m_matched += agreed;
    const ConstData rest = text.From(agreed);
    if (rest.IsEmpty()) return;
    m_lineDecided = true;
    if (FoundBoundaryLine()) return;  // text after the boundary is dropped
    FlushHeld();
    m_receiver->Receive(rest);
}

bool MultipartBoundaryMaker::FinishLine(uint32_t position) {
    if (!FoundBoundaryLine()) {
        FlushHeld();
        m_breakHeld = true;
        return false;
    }
    const Range<uint32_t> delimiter{m_heldBreak.begin, position};
    const bool final = FoundEndMarker();
    m_matched = 0;
    m_breakHeld = false;
    if (final) {
        m_afterFinal = true;
        m_receiver->ReceiveFinalBoundary(delimiter);
    } else {
        m_receiver->ReceiveBoundary(delimiter);
    }
    return true;
}

void MultipartBoundaryMaker::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    // The break of a delimiter line is its own: the next section starts after it.
    const bool delimiter = FinishLine(lineBreak.end);
    m_heldBreak = delimiter ? Range<uint32_t>{lineBreak.end, lineBreak.end} : lineBreak;
    m_lineDecided = m_afterFinal;
}

void MultipartBoundaryMaker::ReceiveEnd(uint32_t position) {
    FinishLine(position);
    m_receiver->ReceiveEnd(position);
}
