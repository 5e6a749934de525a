#include "uilink/messages/RemoveRequest.h"

#include <iterator>

namespace {

// By kind number.
constexpr const char* cKindTexts[] = {"Action", "Offer", "Message", "All"};

}  // namespace

const char* RemoveRequest::KindText(uint32_t kind) {
    return kind < std::size(cKindTexts) ? cKindTexts[kind] : nullptr;
}

bool RemoveRequest::KindOfText(const std::string& text, uint32_t& kind) {
    for (uint32_t number = 0; number < std::size(cKindTexts); ++number) {
        if (text != cKindTexts[number]) continue;
        kind = number;
        return true;
    }
    return false;
}
