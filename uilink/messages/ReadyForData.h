// ReadyForData: the UI program's first message, sent once its pipe is up.
// No fields.
#pragma once

#include "uilink/messages/XMLMessageBinding.h"

struct ReadyForData {
    static constexpr const char* cXMLTag = "ReadyForData";

    template <typename Archive, typename Self>
    static void XMLFields(Archive&, Self&) {}
};
