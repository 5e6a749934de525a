// ProgressID: which run of which action a progress message is about. A
// plain value inside a ProgressNotification.
#pragma once

#include <cstdint>

#include "uilink/messages/XMLMessageBinding.h"

struct ProgressID {
    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "ID", self.m_id);
        XMLSerialize(archive, "TryCount", self.m_tryCount);
    }

    uint64_t m_id = 0;        // the action id
    uint16_t m_tryCount = 0;  // the action's attempt count
};
