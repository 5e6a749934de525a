// XMLNameTable: the names met while reading one document (element and
// attribute names), each kept as one shared text handed out to every use of
// that name, so a tree does not hold a copy of a name per element. A
// document uses a small vocabulary; past a bounded number of names the rest
// are simply not shared. A table belongs to the thread of its reader.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "foundation/text/SharedUString.h"
#include "foundation/text/UStringRef.h"

class XMLNameTable {
public:
    // The shared text of name. Throws std::bad_alloc.
    SharedUString<UTF8> Name(const UStringRef<UTF8>& name);

private:
    using Names = std::unordered_map<std::string_view, SharedUString<UTF8>>;
    static constexpr size_t cRecentSlots = 64;

    // Keyed by views of the shared texts themselves.
    Names m_names;
    // Entries of m_names (which never move) by a cheap mix of length, first
    // and last byte, checked byte for byte before use: most names are found
    // here without hashing the name.
    const Names::value_type* m_recent[cRecentSlots] = {};
};
