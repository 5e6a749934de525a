#include "formats/xml/XMLAttributeMap.h"

#include <algorithm>

namespace {

// The order of the array: the pair's name comes before name.
bool NameBefore(const XMLAttributeMap::value_type& pair, UStringRef<UTF8> name) {
    return CompareUnits(pair.first.Ref(), name) < 0;
}

}  // namespace

XMLAttributeMap::XMLAttributeMap(std::initializer_list<value_type> pairs) {
    m_pairs.reserve(pairs.size());
    for (const value_type& pair : pairs) Set(pair.first, pair.second);
}

void XMLAttributeMap::Set(SharedUString<UTF8> name, SharedUString<UTF8> value) {
    // Mostly in order: the end is tried first.
    if (m_pairs.empty() || NameBefore(m_pairs.back(), name.Ref())) {
        m_pairs.emplace_back(std::move(name), std::move(value));
        return;
    }
    const auto place = std::lower_bound(m_pairs.begin(), m_pairs.end(), name.Ref(), NameBefore);
    if (CompareUnits(place->first.Ref(), name.Ref()) == 0) {
        place->second = std::move(value);
        return;
    }
    m_pairs.emplace(place, std::move(name), std::move(value));
}

XMLAttributeMap::const_iterator XMLAttributeMap::Find(UStringRef<UTF8> name) const {
    const auto place = std::lower_bound(m_pairs.begin(), m_pairs.end(), name, NameBefore);
    if (place == m_pairs.end() || CompareUnits(place->first.Ref(), name) != 0) return m_pairs.end();
    return place;
}
