// UIMessageData (record type 4): a message shown to the user about an action
// (its progress or its end), posted by the action manager. Owned by one
// party at a time (UIData).
#pragma once

#include "actions/lifecycle/ActionUIContent.h"
#include "uilink/UIData.h"

class UIMessageData : public UIData {
public:
    explicit UIMessageData(const ActionMessageContent& message) : UIData(UIDataType::Message), message(message) {}

    ActionMessageContent message;
};
