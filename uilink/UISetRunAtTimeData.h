// UISetRunAtTimeData (record type 10): the absolute deadline the I/O manager
// fixed for a request that had only a deadline delay, queued for the action
// manager, which stores it as the action's run-at time. Owned by one party
// at a time (UIData).
#pragma once

#include <cstdint>

#include "foundation/time/TimeObject.h"
#include "uilink/UIData.h"

class UISetRunAtTimeData : public UIData {
public:
    UISetRunAtTimeData(const TimeObject& runAt, uint64_t id) : UIData(UIDataType::SetRunAtTime), runAt(runAt), id(id) {}

    TimeObject runAt;
    // The action id.
    uint64_t id;
};
