#include "foundation/text/HeaderTranscoder.h"

void HeaderTranscoder<UTF8>::Start() {
    m_concatenator.SetTarget(m_output);
    m_output->Start(UTF8{});
}

DataReceiver& HeaderTranscoder<UTF8>::ReceiverFor(const IANANamedTextEncoding& charset) {
    m_labeller.SetEncoding(charset);
    m_labeller.SetTarget(&m_transcoder);
    m_transcoder.SetDownstream(&m_concatenator);
    return m_labeller;
}

DataReceiver& HeaderTranscoder<UTF8>::ReceiverForDefaultEncoding() { return ReceiverFor(m_defaultCharset); }

DataReceiver& HeaderTranscoder<UTF8>::ReceiverForEncoding(ConstData charset) {
    return ReceiverFor(IANANamedTextEncoding(charset));
}

void HeaderTranscoder<UTF8>::ReceiveEnd() {
    m_concatenator.Target()->ReceiveEnd();
    m_concatenator.SetTarget(nullptr);
}
