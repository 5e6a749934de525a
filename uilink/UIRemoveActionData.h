// UIRemoveActionData (record type 12): asks the I/O manager to take away an
// action's request; the action manager posts it when an action that never
// ran is no longer relevant. Owned by one party at a time (UIData).
#pragma once

#include <cstdint>

#include "uilink/UIData.h"

class UIRemoveActionData : public UIData {
public:
    explicit UIRemoveActionData(uint64_t id) : UIData(UIDataType::RemoveAction), id(id) {}

    // The action id.
    uint64_t id;
};
