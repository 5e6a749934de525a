// GenericTranscoder<Out, In>: a UTextReceiver of In passing the same text on,
// code by code, to a UTextReceiver of Out. Pairs: UTF-32 to UTF-8, UTF-8 to
// UTF-32 and Latin-1 to UTF-8 (Out is named first). A chunk may end inside a
// code: its units (at most three, UTF-8 input only) are held for the next
// chunk. Output is gathered in a 4096-byte area on the stack and passed on,
// cut at code boundaries only, whenever the room left could not take the
// longest code, and at the end of each Receive.
//
// Refused, with InvalidTextEncoding: UTF-32 units that are surrogates
// (0xD800 to 0xDFFF) or above 0x10FFFF; UTF-8 that RFC 3629 refuses (bytes
// fitting no pattern, overlong forms, surrogates, values above 0x10FFFF),
// and a code cut off by the end of the text (at ReceiveEnd). Output of the
// failing Receive that was not yet passed on is dropped. Latin-1 never fails.
// A transcoder belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/text/TextEncoding.h"
#include "foundation/text/UTextReceiver.h"

template <typename Out, typename In>
class GenericTranscoder : public UTextReceiver<In> {
public:
    using InUnit = typename In::Unit;
    using OutUnit = typename Out::Unit;

    // The output area: 4096 bytes of output units.
    static constexpr uint32_t cAreaUnits = 4096 / sizeof(OutUnit);

    GenericTranscoder() = default;
    explicit GenericTranscoder(UTextReceiver<Out>& downstream) : m_downstream(&downstream) {}
    GenericTranscoder(const GenericTranscoder&) = delete;
    GenericTranscoder& operator=(const GenericTranscoder&) = delete;

    // Sets the downstream receiver and returns the transcoder.
    UTextReceiver<In>& operator()(UTextReceiver<Out>& downstream) {
        m_downstream = &downstream;
        return *this;
    }
    void SetDownstream(UTextReceiver<Out>* downstream) { m_downstream = downstream; }
    UTextReceiver<Out>* Downstream() const { return m_downstream; }

    // Forgets held units; starts the downstream.
    void Start(const In&) override {
        m_held = 0;
        m_downstream->Start(Out{});
    }
    // Throws InvalidTextEncoding (see above); what downstream throws passes out.
    void Receive(ConstArrayOf<InUnit> text) override;
    // Throws InvalidTextEncoding when units are held; else ends the downstream.
    void ReceiveEnd() override {
        if (m_held != 0) throw InvalidTextEncoding();
        m_downstream->ReceiveEnd();
    }

    // The units of an incomplete code kept from the last chunk (0 to 3).
    uint32_t Held() const { return m_held; }

private:
    UTextReceiver<Out>* m_downstream = nullptr;
    uint32_t m_held = 0;
    InUnit m_holding[3] = {};
};

template <>
void GenericTranscoder<UTF8, UTF32>::Receive(ConstArrayOf<uint32_t> text);
template <>
void GenericTranscoder<UTF32, UTF8>::Receive(ConstArrayOf<uint8_t> text);
template <>
void GenericTranscoder<UTF8, Latin1>::Receive(ConstArrayOf<uint8_t> text);

extern template class GenericTranscoder<UTF8, UTF32>;
extern template class GenericTranscoder<UTF32, UTF8>;
extern template class GenericTranscoder<UTF8, Latin1>;
