// UIMessage: one protocol document in memory, as a pipe frame carries it: the
// id of the channel it came from or goes to, its length and its owned UTF-8
// text (null when the length is 0). Moved, never copied; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/text/AutoUString.h"
#include "foundation/text/TextEncoding.h"

struct UIMessage {
    UIMessage() = default;
    UIMessage(uint32_t channelId, AutoUString<UTF8> text)
        : channelId(channelId), length(text.Length()), text(std::move(text)) {}
    UIMessage(UIMessage&&) noexcept = default;
    UIMessage& operator=(UIMessage&&) noexcept = default;

    uint32_t channelId = 0;
    uint32_t length = 0;
    AutoUString<UTF8> text;
};
