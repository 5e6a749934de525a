// UIRemoveMessageData (record type 5): asks the I/O manager to take away
// the message shown about an action; the action manager posts it at the end
// of an action that has no post-action message. Owned by one party at a
// time (UIData).
#pragma once

#include <cstdint>

#include "uilink/UIData.h"

class UIRemoveMessageData : public UIData {
public:
    explicit UIRemoveMessageData(uint64_t id) : UIData(UIDataType::RemoveMessage), id(id) {}

    // The action id.
    uint64_t id;
};
