// HeaderTranscoder<UTF8>: a MulticharsetTextReceiver turning a header text
// made of runs in several charsets (RFC 2047 encoded words and plain text)
// into one UTF-8 text for its output: one Start, the runs in order, one
// ReceiveEnd. Each run goes through the charset dispatcher; the runs are
// joined by a concatenator. Every run, whatever its charset, is checked as
// UTF-8 on its way out by the UTF-8 decoder's own rules (RFC 3629: no
// overlong forms, surrogates, values above 0x10FFFF or codes cut off at the
// end of a run), so text declared "utf-8" cannot pass unchecked. The RFC 2047
// decoder of the MIME layer (TextHeaderDecoder) drives it. Belongs to one
// thread at a time.
#pragma once

#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/text/GenericTranscoder.h"
#include "foundation/text/IANANamedTextEncoding.h"
#include "foundation/text/MulticharsetTextReceiver.h"
#include "foundation/text/StreamTranscoder.h"
#include "foundation/text/TextEncodingDataLabeller.h"
#include "foundation/text/UTextConcatenator.h"
#include "foundation/text/UTextReceiver.h"

// Start without an output bound by operator().
ZIV_EXCEPTION_CLASS(HeaderTranscoderNotBound, DebuggableException);
// A run or ReceiveEnd without a Start before it.
ZIV_EXCEPTION_CLASS(HeaderTranscoderNotStarted, DebuggableException);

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

    // The concatenator's target becomes the output, which is started;
    // HeaderTranscoderNotBound when no output was bound.
    void Start() override;
    // The run goes through the default charset. The receiver's Start throws
    // EncodingUnknownToSimpleIANATranscoder for a charset it does not know;
    // its Receive and ReceiveEnd, InvalidTextEncoding for bad text (invalid
    // UTF-8 too). HeaderTranscoderNotStarted before Start.
    DataReceiver& ReceiverForDefaultEncoding() override;
    // The run goes through the named charset; throws
    // ConstDataCapacityExceeded for a name of more than 48 bytes, and as
    // ReceiverForDefaultEncoding.
    DataReceiver& ReceiverForEncoding(ConstData charset) override;
    // Ends the output; the concatenator forgets it. HeaderTranscoderNotStarted
    // without a Start since the last ReceiveEnd.
    void ReceiveEnd() override;

private:
    DataReceiver& ReceiverFor(const IANANamedTextEncoding& charset);

    IANANamedTextEncoding m_defaultCharset;
    UTextReceiver<UTF8>* m_output = nullptr;
    TextEncodingDataLabeller<IANANamedTextEncoding> m_labeller;
    StreamTranscoder<UTF8, IANANamedTextEncoding> m_transcoder;
    // The UTF-8 check: decoded to code points and encoded again.
    GenericTranscoder<UTF32, UTF8> m_utf8Check;
    GenericTranscoder<UTF8, UTF32> m_utf8Rewrite;
    UTextConcatenator<UTF8> m_concatenator;
};
