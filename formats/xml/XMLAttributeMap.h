// XMLAttributeMap: the attributes of one element, one value per name, kept
// in the byte order of the names (a proper prefix first) in one array. An
// element has a few attributes, written mostly in name order, so a sorted
// array is both smaller and faster than a node per attribute: one
// allocation per element, lookups by binary search without copying the
// name. Iteration yields {name, value} pairs. A value type; a map belongs to
// one thread at a time (the texts are shared without a guard).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/text/SharedUString.h"
#include "foundation/text/UStringRef.h"

class XMLAttributeMap {
public:
    using value_type = std::pair<SharedUString<UTF8>, SharedUString<UTF8>>;
    using const_iterator = std::vector<value_type>::const_iterator;

    XMLAttributeMap() = default;
    // Later pairs of an equal name win.
    XMLAttributeMap(std::initializer_list<value_type> pairs);

    // Room for count attributes without growing.
    void Reserve(size_t count) { m_pairs.reserve(count); }
    // Adds the pair, or replaces the value of an equal name.
    void Set(SharedUString<UTF8> name, SharedUString<UTF8> value);
    // The pair of that name (byte for byte), or end().
    const_iterator Find(UStringRef<UTF8> name) const;

    const_iterator begin() const { return m_pairs.begin(); }
    const_iterator end() const { return m_pairs.end(); }
    size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }

private:
    std::vector<value_type> m_pairs;
};
