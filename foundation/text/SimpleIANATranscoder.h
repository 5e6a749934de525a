// SimpleIANATranscoder<UTF8>: a UTextReceiver<IANANamedTextEncoding> that
// picks, at Start, the chain for the charset named there and passes the text
// through it into a UTF-8 receiver: "utf-8" straight through, "iso-8859-1"
// through the Latin-1 transcoder, "us-ascii" through the US-ASCII one. Names
// are compared as charsets (aliases and case do not matter). All chains are
// members; nothing is allocated. Belongs to one thread at a time.
#pragma once

#include "foundation/text/IANANamedTextEncoding.h"
#include "foundation/text/StreamTranscoder.h"
#include "foundation/text/TextEncodingDataLabeller.h"
#include "foundation/text/UTextReceiver.h"

template <typename Out>
class SimpleIANATranscoder;

template <>
class SimpleIANATranscoder<UTF8> : public UTextReceiver<IANANamedTextEncoding> {
public:
    SimpleIANATranscoder() = default;
    explicit SimpleIANATranscoder(UTextReceiver<UTF8>& downstream) : m_downstream(&downstream) {}
    SimpleIANATranscoder(const SimpleIANATranscoder&) = delete;
    SimpleIANATranscoder& operator=(const SimpleIANATranscoder&) = delete;

    UTextReceiver<IANANamedTextEncoding>& operator()(UTextReceiver<UTF8>& downstream) {
        m_downstream = &downstream;
        return *this;
    }
    void SetDownstream(UTextReceiver<UTF8>* downstream) { m_downstream = downstream; }
    UTextReceiver<UTF8>* Downstream() const { return m_downstream; }

    // Chooses the chain for the charset and starts it; throws
    // EncodingUnknownToSimpleIANATranscoder before any text flows when the
    // name is none of the three.
    void Start(const IANANamedTextEncoding& charset) override;
    // Through the chosen chain: InvalidTextEncoding for US-ASCII text with a
    // byte of 0x80 or above; UTF-8 and Latin-1 text is passed as it is. Both
    // throw EncodingUnknownToSimpleIANATranscoder when no chain is chosen
    // (the last Start refused its charset, or there was none).
    void Receive(ConstArrayOf<uint8_t> text) override;
    void ReceiveEnd() override;

private:
    DataReceiver& Current() const;

    UTextReceiver<UTF8>* m_downstream = nullptr;
    DataReceiver* m_current = nullptr;
    TextEncodingDataLabeller<USAscii> m_asciiLabeller;
    StreamTranscoder<UTF8, USAscii> m_asciiTranscoder;
    TextEncodingDataLabeller<Latin1> m_latin1Labeller;
    StreamTranscoder<UTF8, Latin1> m_latin1Transcoder;
    TextEncodingDataLabeller<UTF8> m_utf8Labeller;
};

template <>
struct StreamTranscoderImplementation<UTF8, IANANamedTextEncoding> {
    using Type = SimpleIANATranscoder<UTF8>;
};
