// Passes bytes on to a receiver that somebody else started and will end:
// Receive forwards, Start and ReceiveEnd do nothing, so an inner stage cannot
// start or end the real output. Without a target it drops everything. One
// thread at a time; exceptions of the target pass through.
#pragma once

#include "foundation/streams/DataReceiver.h"

class DataAppender : public DataReceiver {
public:
    DataAppender() = default;
    explicit DataAppender(DataReceiver& target) : m_target(&target) {}

    // Sets the target and returns the appender.
    DataReceiver& operator()(DataReceiver& target) {
        m_target = &target;
        return *this;
    }

    using DataReceiver::Receive;
    void Start() override {}
    void Receive(ConstData data) override { m_target->Receive(data); }
    void ReceiveEnd() override {}

private:
    DataReceiver* m_target = &DataReceiver::ignore;
};
