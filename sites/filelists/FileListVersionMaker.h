// FileListVersionMaker: the reader of the many-part versions of site file
// lists ("source-versions", "creation-versions", "modification-versions"):
// every run of decimal digits is the next part, whatever bytes separate the
// runs ("4-7-9" and "4.7.9" are both 4, 7, 9); at most 128 parts are kept; a
// run too large for 32 bits gives 4294967295; the parts not given are 0 at
// the end. Never fails. The target belongs to the caller; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/languages/ManyVersion.h"
#include "foundation/streams/DataReceiver.h"

class FileListVersionMaker : public DataReceiver {
public:
    using Versions = ManyVersionOfSize<ManyVersion::fixedSize>;

    DataReceiver& operator()(Versions& target) {
        m_target = &target;
        return *this;
    }
    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

private:
    void EndRun();

    Versions* m_target = nullptr;
    uint32_t m_count = 0;
    uint64_t m_value = 0;
    bool m_inRun = false;
};
