/*
 * Start links and selects one of three member chains by charset, and later calls go to that chain
 * through Current until the next Start chooses again.
 */
#include "foundation/text/SimpleIANATranscoder.h"

void SimpleIANATranscoder<UTF8>::Start(const IANANamedTextEncoding& charset) {
    // This comparison normalises both names, so "latin1" reaches the second branch.
    if (charset == IANANamedTextEncoding("utf-8")) {
        m_utf8Labeller.SetTarget(m_downstream);
        m_current = &m_utf8Labeller;
    } else if (charset == IANANamedTextEncoding("iso-8859-1")) {
        m_latin1Transcoder.SetDownstream(m_downstream);
        m_latin1Labeller.SetTarget(&m_latin1Transcoder);
        m_current = &m_latin1Labeller;
    } else if (charset == IANANamedTextEncoding("us-ascii")) {
        m_asciiTranscoder.SetDownstream(m_downstream);
        m_asciiLabeller.SetTarget(&m_asciiTranscoder);
        m_current = &m_asciiLabeller;
    } else {
        // Drops the chain of an earlier Start, or text after the refusal would flow through the
        // former charset.
        m_current = nullptr;
        throw EncodingUnknownToSimpleIANATranscoder();
    }
    // Comes last because a transcoder's Start calls its downstream at once.
    m_current->Start();
}

DataReceiver& SimpleIANATranscoder<UTF8>::Current() const {
    // A refused charset (or no Start) leaves no chain; the text that still
    // arrives is refused as its charset was.
    if (!m_current) throw EncodingUnknownToSimpleIANATranscoder();
    return *m_current;
}

void SimpleIANATranscoder<UTF8>::Receive(ConstArrayOf<uint8_t> text) {
    Current().Receive(ConstData(text.begin, text.end));
}

void SimpleIANATranscoder<UTF8>::ReceiveEnd() { Current().ReceiveEnd(); }
