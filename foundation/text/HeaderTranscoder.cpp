/*
 * Each run passes through the labeller, the charset dispatcher, a UTF-8 decoder and an encoder
 * into the concatenator, whose target also marks whether a text is open between Start and
 * ReceiveEnd.
 */
#include "foundation/text/HeaderTranscoder.h"

void HeaderTranscoder<UTF8>::Start() {
    if (!m_output) throw HeaderTranscoderNotBound();
    m_concatenator.SetTarget(m_output);
    m_output->Start(UTF8{});
}

DataReceiver& HeaderTranscoder<UTF8>::ReceiverFor(const IANANamedTextEncoding& charset) {
    if (!m_concatenator.Target()) throw HeaderTranscoderNotStarted();
    m_labeller.SetEncoding(charset);
    m_labeller.SetTarget(&m_transcoder);
    m_transcoder.SetDownstream(&m_utf8Check);
    m_utf8Check.SetDownstream(&m_utf8Rewrite);
    m_utf8Rewrite.SetDownstream(&m_concatenator);
    return m_labeller;
}

DataReceiver& HeaderTranscoder<UTF8>::ReceiverForDefaultEncoding() { return ReceiverFor(m_defaultCharset); }

DataReceiver& HeaderTranscoder<UTF8>::ReceiverForEncoding(ConstData charset) {
    return ReceiverFor(IANANamedTextEncoding(charset));
}

void HeaderTranscoder<UTF8>::ReceiveEnd() {
    UTextReceiver<UTF8>* output = m_concatenator.Target();
    if (!output) throw HeaderTranscoderNotStarted();
    // Cleared before the output is ended, so that even if ending it throws, further runs are
    // refused until the next Start.
    m_concatenator.SetTarget(nullptr);
    output->ReceiveEnd();
}
