// UIErrorMessageData (record type 19): a failure the notification program
// reported, queued by the I/O manager for the action manager, which logs it
// and, for the two known codes, stops the UI from using the locale. Owned by
// one party at a time (UIData).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "uilink/UIData.h"

class UIErrorMessageData : public UIData {
public:
    // The program could not load a font, or could not transcode a text.
    static constexpr uint32_t cFontError = 1;
    static constexpr uint32_t cTranscodeError = 2;

    UIErrorMessageData(uint32_t errorCode, std::string debugText)
        : UIData(UIDataType::ErrorMessage), errorCode(errorCode), debugText(std::move(debugText)) {}

    uint32_t errorCode;
    // As the program sent it.
    std::string debugText;
};
