// QuietModeEnd: the quiet period is over. No fields.
#pragma once

#include "uilink/messages/XMLMessageBinding.h"

struct QuietModeEnd {
    static constexpr const char* cXMLTag = "QuietModeEnd";

    template <typename Archive, typename Self>
    static void XMLFields(Archive&, Self&) {}
};
