// RemindTime: the reminder time the user chose. A plain value.
#pragma once

#include "foundation/time/TimeObject.h"
#include "uilink/messages/XMLMessageBinding.h"

struct RemindTime {
    static constexpr const char* cXMLTag = "RemindTime";

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "TimeObject", self.m_time);
    }

    TimeObject m_time;
};
