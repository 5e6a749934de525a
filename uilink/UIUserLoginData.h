// UIUserLoginData (record type 16): how starting the notification program
// for a user's login went; queued by the I/O manager for the action manager,
// which logs it. UISessionErrorData (type 23) derives from it. Owned by one
// party at a time (UIData).
#pragma once

#include <string>
#include <utility>

#include "uilink/IOChannelStatus.h"
#include "uilink/UIData.h"

class UIUserLoginData : public UIData {
public:
    UIUserLoginData(const IOChannelStatus& status, std::string userName)
        : UIUserLoginData(UIDataType::UserLogin, status, std::move(userName)) {}

    IOChannelStatus status;
    std::string userName;

protected:
    UIUserLoginData(uint32_t type, const IOChannelStatus& status, std::string userName)
        : UIData(type), status(status), userName(std::move(userName)) {}
};
