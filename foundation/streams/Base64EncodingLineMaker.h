// Base64EncodingLineMaker: a DataReceiver turning bytes into lines of Base64
// text for a LineReceiver. Lines are exactly 64 characters (48 input bytes),
// except the last; every line, the last included, ends with a break whose
// range is empty ({position, position}), since the text holds no break bytes
// of its own. So input of a multiple of 48 bytes ends with an empty line.
// The maker and its output belong to one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/Base64Encoder.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"

class Base64EncodingLineMaker : public DataReceiver {
public:
    static constexpr uint32_t cLineLength = 64;

    Base64EncodingLineMaker() = default;
    Base64EncodingLineMaker(const Base64EncodingLineMaker&) = delete;
    Base64EncodingLineMaker& operator=(const Base64EncodingLineMaker&) = delete;

    // Sets the output and returns the maker as a receiver.
    DataReceiver& operator()(LineReceiver& output) {
        m_output = &output;
        return *this;
    }

    using DataReceiver::Receive;
    // What the output throws passes out.
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

private:
    void PassLine();

    Base64Encoder m_encoder;
    byte m_area[cLineLength] = {};
    Buffer m_cursor{Data(m_area, cLineLength)};
    uint32_t m_position = 0;  // Base64 characters passed on so far
    LineReceiver* m_output = &LineReceiver::ignore;
};
