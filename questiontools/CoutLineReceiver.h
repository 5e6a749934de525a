// CoutLineReceiver: a line receiver on standard output: text as it comes (up
// to a NUL byte), each line break an LF followed by a flush. Main thread.
#pragma once

#include "foundation/streams/LineReceiver.h"

class CoutLineReceiver : public LineReceiver {
public:
    void Start(uint32_t) override {}
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t>) override;
    void ReceiveEnd(uint32_t) override {}
};
