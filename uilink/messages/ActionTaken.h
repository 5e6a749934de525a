// ActionTaken: the user took (IsCancel false) or cancelled (true) the action
// or offer with the id. A plain value.
#pragma once

#include <cstdint>

#include "uilink/messages/XMLMessageBinding.h"

struct ActionTaken {
    static constexpr const char* cXMLTag = "ActionTaken";

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "IsCancel", self.m_isCancel);
        XMLSerialize(archive, "IsOffer", self.m_isOffer);
        XMLSerialize(archive, "ID", self.m_id);
    }

    bool m_isCancel = false;
    bool m_isOffer = false;
    uint64_t m_id = 0;
};
