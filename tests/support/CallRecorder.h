// A test receiver that records the calls it gets: "S" for Start, the length of
// each Receive, "E" for ReceiveEnd, and keeps the received bytes. Owned by the
// test that drives it; one thread.
#pragma once

#include <string>
#include <vector>

#include "foundation/streams/DataReceiver.h"

namespace testsupport {

class CallRecorder : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Start() override { calls.push_back("S"); }
    void Receive(ConstData data) override {
        calls.push_back(std::to_string(data.Length()));
        bytes += MakeString(data);
    }
    void ReceiveEnd() override { calls.push_back("E"); }
    std::vector<std::string> calls;
    std::string bytes;
};

}  // namespace testsupport
