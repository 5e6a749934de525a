// DescriptionRequest: the UI asks for an offer's description page (answered
// with an OfferDescription). A plain value.
#pragma once

#include <cstdint>

#include "uilink/messages/XMLMessageBinding.h"

class DescriptionRequest {
public:
    static constexpr const char* cXMLTag = "DescriptionRequest";

    DescriptionRequest() = default;
    explicit DescriptionRequest(uint64_t id) : m_id(id) {}

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "ID", self.m_id);
    }

    uint64_t m_id = 0;  // the offer's action id
};
