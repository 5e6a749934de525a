// OfferNotification: an offer the user may accept is available, as the
// element "OfferAvailable". A plain value; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/text/SharedUString.h"
#include "uilink/messages/XMLMessageBinding.h"

struct OfferNotification {
    static constexpr const char* cXMLTag = "OfferAvailable";

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        XMLSerialize(archive, "ID", self.m_id);
        XMLSerialize(archive, "Category", self.m_category);
        XMLSerialize(archive, "Title", self.m_title);
    }

    uint64_t m_id = 0;  // the offer's action id
    SharedUString<UTF8> m_category;
    SharedUString<UTF8> m_title;
};
