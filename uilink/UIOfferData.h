// UIOfferData (record type 0): an offer the user may accept. The action
// manager posts it with the offer's values; the I/O manager shows it and
// returns the same record with the user's answer, or with error 1 when it
// could not present the offer. Owned by one party at a time (UIData).
#pragma once

#include <cstdint>
#include <string>

#include "actions/lifecycle/ActionUIContent.h"
#include "uilink/UIData.h"

class UIOfferData : public UIData {
public:
    explicit UIOfferData(const ActionOfferContent& offer) : UIData(UIDataType::Offer), offer(offer) {}

    // As the action manager posted it; the I/O manager empties the
    // description once it has written the offer's page to the offer file.
    ActionOfferContent offer;
    // The rest is the I/O manager's: the answering session's user and the
    // answer.
    std::string userName;
    bool cancelled = false;
    bool accepted = false;
    // 0, or 1 when handling the offer failed and it comes back unanswered.
    uint32_t error = 0;
};
