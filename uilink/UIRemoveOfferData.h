// UIRemoveOfferData (record type 11): asks the I/O manager to take away an
// action's offer; the action manager posts it when the action is no longer
// relevant. Owned by one party at a time (UIData).
#pragma once

#include <cstdint>

#include "uilink/UIData.h"

class UIRemoveOfferData : public UIData {
public:
    explicit UIRemoveOfferData(uint64_t id) : UIData(UIDataType::RemoveOffer), id(id) {}

    // The action id.
    uint64_t id;
};
