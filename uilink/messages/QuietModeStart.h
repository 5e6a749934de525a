// QuietModeStart: the quiet period begins; it lasts from the start to the
// end time. A plain value.
#pragma once

#include "foundation/time/TimeObject.h"
#include "uilink/messages/XMLMessageBinding.h"

struct QuietModeStart {
    static constexpr const char* cXMLTag = "QuietModeStart";

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "StartTime", self.m_startTime);
        XMLSerialize(archive, "EndTime", self.m_endTime);
    }

    TimeObject m_startTime;
    TimeObject m_endTime;
};
