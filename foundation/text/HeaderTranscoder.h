// HeaderTranscoder<UTF8>: a MulticharsetTextReceiver turning a header text
// made of runs in several charsets (RFC 2047 encoded words and plain text)
// into one UTF-8 text for its output: one Start, the runs in order, one
// ReceiveEnd. Each run goes through the charset dispatcher; the runs are
// joined by a concatenator. The RFC 2047 decoder of the MIME layer drives it.
// Belongs to one thread at a time.
#pragma once

#include "foundation/streams/DataReceiver.h"
#include "foundation/text/IANANamedTextEncoding.h"
#include "foundation/text/MulticharsetTextReceiver.h"
#include "foundation/text/StreamTranscoder.h"
#include "foundation/text/TextEncodingDataLabeller.h"
#include "foundation/text/UTextConcatenator.h"
#include "foundation/text/UTextReceiver.h"

template <typename Out>
class HeaderTranscoder;

template <>
class HeaderTranscoder<UTF8> : public MulticharsetTextReceiver {
public:
    HeaderTranscoder() = default;
    HeaderTranscoder(const HeaderTranscoder&) = delete;
    HeaderTranscoder& operator=(const HeaderTranscoder&) = delete;

    // Binds the charset of unencoded runs and the output; returns the
    // transcoder as the receiver of the runs.
    MulticharsetTextReceiver& operator()(const IANANamedTextEncoding& defaultCharset, UTextReceiver<UTF8>& output) {
        m_defaultCharset = defaultCharset;
        m_output = &output;
        return *this;
    }

    // The concatenator's target becomes the output, which is started.
    void Start() override;
    // The run goes through the default charset. The receiver's Start throws
    // EncodingUnknownToSimpleIANATranscoder for a charset it does not know;
    // its Receive and ReceiveEnd, InvalidTextEncoding for bad text.
    DataReceiver& ReceiverForDefaultEncoding() override;
    // The run goes through the named charset; throws
    // ConstDataCapacityExceeded for a name of more than 48 bytes.
    DataReceiver& ReceiverForEncoding(ConstData charset) override;
    // Ends the output; the concatenator forgets it.
    void ReceiveEnd() override;

private:
    DataReceiver& ReceiverFor(const IANANamedTextEncoding& charset);

    IANANamedTextEncoding m_defaultCharset;
    UTextReceiver<UTF8>* m_output = nullptr;
    TextEncodingDataLabeller<IANANamedTextEncoding> m_labeller;
    StreamTranscoder<UTF8, IANANamedTextEncoding> m_transcoder;
    UTextConcatenator<UTF8> m_concatenator;
};
