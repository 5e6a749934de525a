// RemindInterval: the reminder interval the user chose. A plain value.
#pragma once

#include "foundation/time/TimeInterval.h"
#include "uilink/messages/XMLMessageBinding.h"

struct RemindInterval {
    static constexpr const char* cXMLTag = "RemindInterval";

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "TimeInterval", self.m_interval);
    }

    TimeInterval m_interval;
};
