// UISessionErrorData (record type 23): a user's running notification program
// ended, and why; queued by the I/O manager for the action manager, which
// logs it. Owned by one party at a time (UIData).
#pragma once

#include <string>
#include <utility>

#include "uilink/IOChannelStatus.h"
#include "uilink/UIUserLoginData.h"

class UISessionErrorData : public UIUserLoginData {
public:
    UISessionErrorData(const IOChannelStatus& status, std::string userName)
        : UIUserLoginData(UIDataType::SessionError, status, std::move(userName)) {}
};
