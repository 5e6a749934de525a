// ASN1IndefiniteStringEncoder: writes the bytes it receives as a constructed
// [0] IMPLICIT OCTET STRING of indefinite length (A0 80), cut into primitive
// OCTET STRING pieces of exactly 1024 bytes -- however the input is cut --
// and a shorter last one, closed by 00 00. Memory: the 1024-byte piece. One
// thread at a time.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"

class ASN1IndefiniteStringEncoder : public DataReceiver {
public:
    static constexpr uint32_t cPieceSize = 1024;

    ASN1IndefiniteStringEncoder() = default;
    ASN1IndefiniteStringEncoder(const ASN1IndefiniteStringEncoder&) = delete;
    ASN1IndefiniteStringEncoder& operator=(const ASN1IndefiniteStringEncoder&) = delete;
    DataReceiver& operator()(DataReceiver& output) {
        m_output = &output;
        return *this;
    }
    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;
    // Writes what is buffered as one piece; nothing when empty.
    void Flush();

private:
    DataReceiver* m_output = &DataReceiver::ignore;
    uint32_t m_used = 0;
    byte m_storage[cPieceSize] = {};
};
