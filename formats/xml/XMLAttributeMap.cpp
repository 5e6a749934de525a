#include "formats/xml/XMLAttributeMap.h"

#include <algorithm>
#include <cstring>

namespace {

// The order of the names: byte by byte, a proper prefix first.
int CompareNames(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    const uint32_t common = std::min(a.Length(), b.Length());
    const int order = common == 0 ? 0 : std::memcmp(a.begin, b.begin, common);
    if (order != 0) return order;
    return a.Length() < b.Length() ? -1 : (a.Length() > b.Length() ? 1 : 0);
}

}  // namespace

XMLAttributeMap::XMLAttributeMap(std::initializer_list<value_type> pairs) {
    m_pairs.reserve(pairs.size());
    for (const value_type& pair : pairs) Set(pair.first, pair.second);
}

void XMLAttributeMap::Set(SharedUString<UTF8> name, SharedUString<UTF8> value) {
    // Mostly in order: the end is tried first.
    if (m_pairs.empty() || CompareNames(m_pairs.back().first.Ref(), name.Ref()) < 0) {
        m_pairs.emplace_back(std::move(name), std::move(value));
        return;
    }
    const auto place = std::lower_bound(m_pairs.begin(), m_pairs.end(), name.Ref(),
                                        [](const value_type& pair, UStringRef<UTF8> key) {
                                            return CompareNames(pair.first.Ref(), key) < 0;
                                        });
    if (CompareNames(place->first.Ref(), name.Ref()) == 0) {
        place->second = std::move(value);
        return;
    }
    m_pairs.emplace(place, std::move(name), std::move(value));
}

XMLAttributeMap::const_iterator XMLAttributeMap::Find(UStringRef<UTF8> name) const {
    const auto place = std::lower_bound(
        m_pairs.begin(), m_pairs.end(), name,
        [](const value_type& pair, UStringRef<UTF8> key) { return CompareNames(pair.first.Ref(), key) < 0; });
    if (place == m_pairs.end() || CompareNames(place->first.Ref(), name) != 0) return m_pairs.end();
    return place;
}
