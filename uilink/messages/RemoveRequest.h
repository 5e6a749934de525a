// RemoveRequest: withdraws a request, an offer, a message or all of them
// from the UI, as the element "RemoveItem". The kind travels as its text
// ("Action", "Offer", "Message", "All"); a kind of another number writes no
// "RemoveType". Reading takes each "RemoveType" in turn; a text of none of
// the four leaves the kind as it was.
// The id is written for every kind. A plain value.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "uilink/messages/XMLMessageBinding.h"

class RemoveRequest {
public:
    enum Kind : uint32_t { cAction = 0, cOffer = 1, cMessage = 2, cAll = 3 };

    static constexpr const char* cXMLTag = "RemoveItem";

    // Kind "All", id 0; the agent then sets both.
    RemoveRequest() = default;

    // The kind's text; null for a number outside 0 to 3.
    static const char* KindText(uint32_t kind);
    // The kind of a text (exact bytes); false for any other text.
    static bool KindOfText(const std::string& text, uint32_t& kind);

    template <typename Archive, typename Self>
    static void XMLFields(Archive& archive, Self& self) {
        if constexpr (std::is_const_v<Self>) {
            const char* text = KindText(self.m_kind);
            if (text) XMLSerialize(archive, "RemoveType", std::string(text));
        } else {
            // Every "RemoveType" in document order, each a kind in turn: a
            // later text that names no kind leaves the one before it.
            std::vector<std::string> texts;
            XMLSerialize(archive, "RemoveType", texts);
            for (const std::string& text : texts) KindOfText(text, self.m_kind);
        }
        XMLSerialize(archive, "ID", self.m_id);
    }

    uint32_t m_kind = cAll;  // a Kind, or a number the sender chose
    uint64_t m_id = 0;       // the item's id
};
