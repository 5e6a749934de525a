// UIPageAvailableData: a page the main thread made for one UI program in
// answer to its load request: the I/O manager writes it into the UI cache
// under the file name and sends it to the channel with the key. A plain
// record; it moves between threads whole.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "uilink/UIData.h"

class UIPageAvailableData : public UIData {
public:
    UIPageAvailableData(std::string page, std::string fileName, uint32_t channel)
        : UIData(UIDataType::PageAvailable), page(std::move(page)), fileName(std::move(fileName)), channel(channel) {}

    // The HTML text, local 8-bit.
    std::string page;
    // The file's name in the UI cache directory.
    std::string fileName;
    // The channel key of the requesting UI.
    uint32_t channel;
};
