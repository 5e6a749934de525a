// UIPageAvailableData (record type 14): a page prepared for a UI that asked
// for it through a link, posted by the main thread for the I/O manager,
// which stores the text under the page's name and sends it to the channel.
// Owned by one party at a time (UIData).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "uilink/UIData.h"

namespace UIDataType {
inline constexpr uint32_t PageAvailable = 14;
}  // namespace UIDataType

class UIPageAvailableData : public UIData {
public:
    UIPageAvailableData(std::string page, std::string pageName, uint32_t channel)
        : UIData(UIDataType::PageAvailable), page(std::move(page)), pageName(std::move(pageName)), channel(channel) {}

    // The processed page text.
    std::string page;
    // The name of the page that asked (the loaded page takes its place).
    std::string pageName;
    // The channel key of the asking UI.
    uint32_t channel;
};
