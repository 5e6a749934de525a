/*
 * Reduces a charset name to one spelling, by lower-casing it and searching a sorted alias table,
 * and bases the equality of names on that spelling.
 */
#include "foundation/text/NormalizeIANAEncoding.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/containers/TokenTable.h"

namespace {

// Lower-case aliases of the two charsets the transcoders read besides UTF-8,
// in strictly increasing byte order for the binary search.
constexpr TokenTableAssociation<const char*> cAliases[] = {
    {"ansi_x3.4-1968", "us-ascii"},
    {"ansi_x3.4-1986", "us-ascii"},
    {"ascii", "us-ascii"},
    {"cp367", "us-ascii"},
    {"cp819", "iso-8859-1"},
    {"csascii", "us-ascii"},
    {"csisolatin1", "iso-8859-1"},
    {"ibm367", "us-ascii"},
    {"ibm819", "iso-8859-1"},
    {"iso-ir-100", "iso-8859-1"},
    {"iso-ir-6", "us-ascii"},
    {"iso646-us", "us-ascii"},
    {"iso_646.irv:1991", "us-ascii"},
    {"iso_8859-1", "iso-8859-1"},
    {"iso_8859-1:1987", "iso-8859-1"},
    {"l1", "iso-8859-1"},
    {"latin1", "iso-8859-1"},
    {"us", "us-ascii"},
    {nullptr, nullptr},
};

const TokenTable<const char*>& AliasTable() {
    // Built once, on the first call; the language guards this initialisation when several threads
    // arrive together.
    static const TokenTable<const char*> table(cAliases);
    return table;
}

}  // namespace

IANANamedTextEncoding NormalizeIANAEncoding(const IANANamedTextEncoding& name) {
    // A name never exceeds this capacity, so its lowered copy fits.
    byte lowered[IANANamedTextEncoding::cCapacity];
    const ConstData text = name.Name();
    Ascii::LowerCase(text, Data(lowered, text.Length()));
    const ConstData key(lowered, text.Length());
    const char* const* canonical = AliasTable().LookFor(key);
    // "Latin1" is lowered to "latin1" and found as "iso-8859-1"; "UTF-8" has no row and comes back
    // as "utf-8".
    return IANANamedTextEncoding(canonical ? ConstData(*canonical) : key);
}

bool operator==(const IANANamedTextEncoding& a, const IANANamedTextEncoding& b) {
    // "L1" equals "CP819", since both become "iso-8859-1".
    return Ascii::EqualIgnoringCase(NormalizeIANAEncoding(a).Name(), NormalizeIANAEncoding(b).Name());
}
