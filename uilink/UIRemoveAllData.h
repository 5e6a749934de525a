// UIRemoveAllData (record type 3): asks the I/O manager to take away
// everything the UI shows for an action: its offer, request and progress.
// The action manager posts it when it stops the running action and when the
// action's item leaves the content index. Owned by one party at a time
// (UIData).
#pragma once

#include <cstdint>

#include "uilink/UIData.h"

class UIRemoveAllData : public UIData {
public:
    explicit UIRemoveAllData(uint64_t id) : UIData(UIDataType::RemoveAll), id(id) {}

    // The action id.
    uint64_t id;
};
