/*
 * Writes versions as decimal parts joined by commas and reads them back through a ManyVersionMaker
 * that lives for one call. A version of at most 128 parts survives the round trip, since the zeros
 * left out in writing are filled in again in reading.
 */
#include "foundation/languages/ManyVersionToText.h"

#include <algorithm>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/languages/ManyVersionMaker.h"

namespace {

constexpr unsigned cLongestText = 1407;  // 128 parts of 10 digits and 127 commas

}  // namespace

USAsciiStringOfCapacity<cLongestText> ManyVersionToText(ConstManyVersionRef v) {
    ConstManyVersionRef parts = WithoutTrailingZeroes(v);
    byte area[cLongestText];
    Buffer out(Data(area, cLongestText));
    for (const uint32_t* p = parts.begin; p != parts.end; ++p) {
        if (p != parts.begin) out << static_cast<byte>(',');
        // At least one digit, so a zero part is written as '0'.
        out << static_cast<ConstData>(MakeAsciiDecimalNumeral(*p, 1));
    }
    return USAsciiStringOfCapacity<cLongestText>(out.Used());
}

ManyVersionOfSize<ManyVersion::fixedSize> TextToManyVersion(ConstData text) {
    ManyVersionOfSize<ManyVersion::fixedSize> version;
    std::fill(version.parts, version.parts + ManyVersion::fixedSize, 0u);
    ManyVersionMaker maker;
    // Starting the lexer calls Reset, which the maker leaves empty, so the target set by
    // maker(version) is still in place when the numerals arrive.
    StartReceiveAndEnd(maker(version), text);
    return version;
}
