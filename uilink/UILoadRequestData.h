// UILoadRequestData (record type 13): a UI asked for a page (a link the user
// followed); queued by the I/O manager for the action manager, which answers
// the last request of a step with MakePageAvailable. Owned by one party at a
// time (UIData).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "uilink/UIData.h"

class UILoadRequestData : public UIData {
public:
    UILoadRequestData(std::string link, std::string pageName, uint32_t channel)
        : UIData(UIDataType::LoadRequest), link(std::move(link)), pageName(std::move(pageName)), channel(channel) {}

    // The request's "HREF".
    std::string link;
    std::string pageName;
    // The channel key of the requesting UI.
    uint32_t channel;
};
