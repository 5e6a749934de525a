// UIRemindTimeData (record type 8): the reminder time the user chose for
// postponed actions, queued by the I/O manager for the action manager.
// Owned by one party at a time (UIData).
#pragma once

#include "foundation/time/TimeObject.h"
#include "uilink/UIData.h"

class UIRemindTimeData : public UIData {
public:
    explicit UIRemindTimeData(const TimeObject& time) : UIData(UIDataType::RemindTime), time(time) {}

    TimeObject time;
};
