// NormalizeIANAEncoding: the canonical form of a charset name, which decides
// when two names mean the same charset: the name lower-cased (ASCII), then
// looked up in the alias table; the table's name when found, else the
// lower-cased name itself. operator== on IANANamedTextEncoding (declared with
// the type) compares normalised names ignoring ASCII case. Pure functions
// over a constant table; any thread.
#pragma once

#include "foundation/text/IANANamedTextEncoding.h"

// Throws ConstDataCapacityExceeded should the result exceed 48 bytes.
IANANamedTextEncoding NormalizeIANAEncoding(const IANANamedTextEncoding& name);
