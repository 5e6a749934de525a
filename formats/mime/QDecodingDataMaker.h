// QDecodingDataMaker: a DataReceiver that decodes the "Q" form of RFC 2047
// encoded words for a downstream DataReceiver: '_' becomes a space, "=" and
// two hexadecimal digits the byte they spell, every other byte (an "=" not
// followed by two digits too) passes literally. A code cut between pieces is
// held (3 bytes) and completed from the next; at the end it passes
// literally. One thread at a time; what the downstream throws passes out.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"

class QDecodingDataMaker : public DataReceiver {
public:
    QDecodingDataMaker() = default;
    explicit QDecodingDataMaker(DataReceiver& downstream) : m_downstream(&downstream) {}

    DataReceiver& operator()(DataReceiver& downstream) {
        m_downstream = &downstream;
        return *this;
    }

    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

private:
    void PassPartialLiterally();

    DataReceiver* m_downstream = &DataReceiver::ignore;
    byte m_partial[3] = {};
    uint32_t m_partialLength = 0;
};
