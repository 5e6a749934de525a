// Base64DecodingDataMaker: a LineReceiver that decodes a base64 body into a
// DataReceiver: Start starts the target, each line is decoded chunk by chunk
// through an 80-byte area on the stack, line breaks are ignored, ReceiveEnd
// ends the target. Any length of text is decoded whole. One thread at a
// time; what the target throws passes out.
#pragma once

#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"
#include "formats/mime/Base64Decoder.h"

class Base64DecodingDataMaker : public LineReceiver {
public:
    Base64DecodingDataMaker() = default;
    explicit Base64DecodingDataMaker(DataReceiver& target) : m_target(&target) {}

    LineReceiver& operator()(DataReceiver& target) {
        m_target = &target;
        return *this;
    }

    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t>) override {}
    void ReceiveEnd(uint32_t position) override;

private:
    Base64Decoder m_decoder;
    DataReceiver* m_target = &DataReceiver::ignore;
};
