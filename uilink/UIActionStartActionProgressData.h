// UIActionStartActionProgressData (record type 7): the progress record that
// announces the start of an action, with the action's issuer, dates, name
// and visibility; posted by the action manager for the I/O manager, which
// only reads it. Owned by one party at a time (UIData).
#pragma once

#include <memory>

#include "actions/lifecycle/ActionUIContent.h"
#include "uilink/UIActionProgressData.h"

class UIActionStartActionProgressData : public UIActionProgressData {
public:
    explicit UIActionStartActionProgressData(const ActionStartProgressContent& progress)
        : UIActionProgressData(UIDataType::ActionStartActionProgress,
                               std::make_shared<const ActionStartProgressContent>(progress)) {}

    // The values as posted (Progress() is their progress part).
    const ActionStartProgressContent& StartProgress() const {
        return static_cast<const ActionStartProgressContent&>(Progress());
    }
};
