// ArrivalTimeReceiver: the receiver of arrival-time reports, one per read of
// a response: where in the stream the bytes began, how many arrived and how
// long after the reader began the read ended. Used by the thread that reads.
#pragma once

#include <cstdint>

#include "foundation/time/TimeInterval.h"

class ArrivalTimeReceiver {
public:
    virtual ~ArrivalTimeReceiver() = default;
    virtual void Start() {}
    virtual void ReceiveArrivalTime(uint64_t offset, uint64_t count, TimeInterval elapsed) = 0;
    virtual void ReceiveEnd() {}
};
