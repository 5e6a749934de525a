// TextEncodingDataLabeller<E>: a DataReceiver labelling raw bytes as text of
// encoding E for a UTextReceiver<E>: Start passes the stored encoding value,
// Receive the same bytes as units, ReceiveEnd the end. Only for encodings
// whose unit is a byte. Belongs to one thread at a time; what the target
// throws passes out.
#pragma once

#include "foundation/streams/DataReceiver.h"
#include "foundation/text/UTextReceiver.h"

template <typename E>
class TextEncodingDataLabeller : public DataReceiver {
public:
    using Unit = typename E::Unit;
    static_assert(sizeof(Unit) == 1, "labels bytes only");

    TextEncodingDataLabeller() = default;
    TextEncodingDataLabeller(const E& encoding, UTextReceiver<E>& target) : m_encoding(encoding), m_target(&target) {}

    DataReceiver& operator()(UTextReceiver<E>& target) {
        m_target = &target;
        return *this;
    }
    void SetEncoding(const E& encoding) { m_encoding = encoding; }
    const E& Encoding() const { return m_encoding; }
    void SetTarget(UTextReceiver<E>* target) { m_target = target; }
    UTextReceiver<E>* Target() const { return m_target; }

    using DataReceiver::Receive;
    void Start() override { m_target->Start(m_encoding); }
    void Receive(ConstData data) override {
        m_target->Receive(ConstArrayOf<Unit>{reinterpret_cast<const Unit*>(data.Start()),
                                             reinterpret_cast<const Unit*>(data.End())});
    }
    void ReceiveEnd() override { m_target->ReceiveEnd(); }

private:
    E m_encoding{};
    UTextReceiver<E>* m_target = nullptr;
};
