// A terminal receiver that collects the bytes into a standard string owned by
// the caller: Start() empties it, Receive appends. Without a target it drops
// everything. One thread at a time.
#pragma once

#include <string>

#include "foundation/streams/DataReceiver.h"

class StringReceiver : public DataReceiver {
public:
    StringReceiver() = default;
    explicit StringReceiver(std::string& target) : m_target(&target) {}

    // Sets the target and returns the receiver.
    DataReceiver& operator()(std::string& target) {
        m_target = &target;
        return *this;
    }

    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    // Does nothing: the string already holds everything.
    void ReceiveEnd() override {}

private:
    std::string* m_target = nullptr;
};
