// MessageRequest: a message for the user to read, possibly closing by itself
// after a time. A plain value; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/containers/NullOr.h"
#include "foundation/text/SharedUString.h"
#include "foundation/time/TimeInterval.h"
#include "uilink/messages/XMLMessageBinding.h"

struct MessageRequest {
    static constexpr const char* cXMLTag = "MessageRequest";

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "IsCompletionMessage", self.m_isCompletionMessage);
        XMLSerialize(archive, "Timeout", self.m_timeout);
        XMLSerialize(archive, "Title", self.m_title);
        XMLSerialize(archive, "Message", self.m_message);
        XMLSerialize(archive, "ID", self.m_id);
    }

    bool m_isCompletionMessage = false;  // it reports an action's completion
    NullOr<TimeInterval> m_timeout;      // it closes by itself after this time
    SharedUString<UTF8> m_title;
    SharedUString<UTF8> m_message;
    uint64_t m_id = 0;  // the message id
};
