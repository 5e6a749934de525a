// XMLNameTable: the names met while reading one document (element and
// attribute names), each kept as one shared text handed out to every use of
// that name, so a tree does not hold a copy of a name per element. A
// document uses a small vocabulary; past a bounded number of names the rest
// are simply not shared. A table belongs to the thread of its reader.
#pragma once

#include <string_view>
#include <unordered_map>

#include "foundation/text/SharedUString.h"
#include "foundation/text/UStringRef.h"

class XMLNameTable {
public:
    // The shared text of name. Throws std::bad_alloc.
    SharedUString<UTF8> Name(UStringRef<UTF8> name);

private:
    // Keyed by views of the shared texts themselves.
    std::unordered_map<std::string_view, SharedUString<UTF8>> m_names;
};
