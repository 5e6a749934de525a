// UILogData (record type 22): a line the UDP listener wants logged, queued
// by the I/O manager thread and written by the main thread: to the
// event-message file when debug is set, else to the client log.
#pragma once

#include <string>

#include "uilink/UIData.h"

class UILogData : public UIData {
public:
    UILogData(std::string text, bool debug) : UIData(UIDataType::Log), text(std::move(text)), debug(debug) {}

    std::string text;
    bool debug;
};
