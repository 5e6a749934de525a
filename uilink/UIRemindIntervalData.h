// UIRemindIntervalData (record type 9): the reminder interval the user chose
// for postponed actions, queued by the I/O manager for the action manager.
// Owned by one party at a time (UIData).
#pragma once

#include "foundation/time/TimeInterval.h"
#include "uilink/UIData.h"

class UIRemindIntervalData : public UIData {
public:
    explicit UIRemindIntervalData(TimeInterval interval) : UIData(UIDataType::RemindInterval), interval(interval) {}

    TimeInterval interval;
};
