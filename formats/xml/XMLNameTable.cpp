#include "formats/xml/XMLNameTable.h"

#include "foundation/text/AutoUString.h"

namespace {

// Enough for the vocabulary of any protocol message.
constexpr size_t cMaxSharedNames = 512;

}  // namespace

SharedUString<UTF8> XMLNameTable::Name(UStringRef<UTF8> name) {
    const std::string_view key(reinterpret_cast<const char*>(name.begin), name.Length());
    const auto found = m_names.find(key);
    if (found != m_names.end()) return found->second;
    SharedUString<UTF8> text(MakeUString(name));
    if (m_names.size() >= cMaxSharedNames) return text;
    const std::string_view ownKey(reinterpret_cast<const char*>(text.Begin()), text.Length());
    m_names.emplace(ownKey, text);
    return text;
}
