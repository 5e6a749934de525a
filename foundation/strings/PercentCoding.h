// Percent-encoding of values for texts that must hold only a given set of
// bytes (option values, query fields), through the URL coders. Pure
// functions; any thread.
#pragma once

#include <string>

#include "foundation/bytes/ByteSet.h"
#include "foundation/bytes/ConstData.h"

// Every byte in keep copied, every other byte as '%' and two lower-case
// hexadecimal digits. Throws std::bad_alloc when memory runs out.
std::string PercentEncode(const ConstData& data, const ByteSet& keep);

// Every '%' followed by two hexadecimal digits (either case) replaced by the
// byte they spell; everything else kept as it is: a '%' without a digit after
// it, a '%' and one digit followed by anything else, and an escape cut off by
// the end of the data ("100%" stays "100%", "%4" stays "%4"). '+' is kept.
std::string PercentDecode(const ConstData& data);
