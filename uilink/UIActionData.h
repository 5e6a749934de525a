// UIActionData (record type 1): an action that needs the user (an action,
// restart or shutdown request), or the question whether a UI is up. The
// action manager posts it with the request's values; the I/O manager returns
// the same record with the answer. Owned by one party at a time (UIData).
#pragma once

#include <cstdint>
#include <string>

#include "actions/lifecycle/ActionUIContent.h"
#include "uilink/UIData.h"

class UIActionData : public UIData {
public:
    explicit UIActionData(const ActionRequestContent& request) : UIData(UIDataType::Action), request(request) {}

    // As the action manager posted it; it comes back unchanged.
    ActionRequestContent request;
    // The rest is the I/O manager's.
    // The user cancelled the action.
    bool cancelled = false;
    // The user took the action; also set when a request waiting for a UI
    // found one, and for restart and shutdown requests that reached their
    // deadline or found no user.
    bool taken = false;
    // Other requests that found no user to show them to, or reached their
    // deadline with no UI showing them.
    bool unattended = false;
    // 0, or 2 when handling the request failed and it comes back.
    uint32_t error = 0;
    // The answering session's user.
    std::string userName;
};
