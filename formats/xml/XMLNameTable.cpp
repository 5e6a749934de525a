#include "formats/xml/XMLNameTable.h"

#include "foundation/text/AutoUString.h"

namespace {

// Enough for the vocabulary of any protocol message.
constexpr size_t cMaxSharedNames = 512;

// Byte for byte, inline: names are a few bytes long, shorter than the cost
// of a call to memcmp.
bool SameName(std::string_view name, std::string_view key) {
    if (name.size() != key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        if (name[i] != key[i]) return false;
    }
    return true;
}

}  // namespace

SharedUString<UTF8> XMLNameTable::Name(const UStringRef<UTF8>& name) {
    const std::string_view key(reinterpret_cast<const char*>(name.begin), name.Length());
    const size_t slot =
        key.empty() ? 0 : (key.size() * 31 + static_cast<uint8_t>(key.front()) * 7 + static_cast<uint8_t>(key.back())) %
                              cRecentSlots;
    const Names::value_type* recent = m_recent[slot];
    if (recent && SameName(recent->first, key)) return recent->second;
    const auto found = m_names.find(key);
    if (found != m_names.end()) {
        m_recent[slot] = &*found;
        return found->second;
    }
    SharedUString<UTF8> text(MakeUString(name));
    if (m_names.size() >= cMaxSharedNames) return text;
    const std::string_view ownKey(reinterpret_cast<const char*>(text.Begin()), text.Length());
    m_recent[slot] = &*m_names.emplace(ownKey, text).first;
    return text;
}
