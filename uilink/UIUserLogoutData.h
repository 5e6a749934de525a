// UIUserLogoutData (record type 15): a user display or login went away;
// queued by the I/O manager for the action manager, which then offers no
// action for a while. No fields. Owned by one party at a time (UIData).
#pragma once

#include "uilink/UIData.h"

class UIUserLogoutData : public UIData {
public:
    UIUserLogoutData() : UIData(UIDataType::UserLogout) {}
};
