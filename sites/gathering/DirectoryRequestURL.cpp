/*
 * Builds the directory request's URL in two steps that must be given the same brokenUrls.
 * WriteRandomQuery writes the time and random fields into a buffer, and BuildDirectoryRequestURL
 * puts that text between the gather URL and the digest and CRC fields. No state is kept between
 * the two.
 */
#include "sites/gathering/DirectoryRequestURL.h"

#include "crypto/openssl/digests/ManyVersionToSHA1.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/time/DateRecord.h"

namespace {

// Keeps the last two decimal digits: 7 is written as 07, and 123 would come out as 23.
void WriteTwoDigits(Buffer& out, uint32_t value) {
    out << static_cast<byte>('0' + value / 10 % 10) << static_cast<byte>('0' + value % 10);
}

void WriteText(Buffer& out, ConstData text) {
    for (uint32_t i = 0; i < text.Length(); ++i) out << text[i];
}

ConstData FieldStart(bool brokenUrls, const char* broken, const char* ordinary) {
    return ConstData(brokenUrls ? broken : ordinary);
}

}  // namespace

void WriteRandomQuery(Buffer& out, bool brokenUrls, const TimeObject& localTime, uint32_t random) {
    WriteText(out, FieldStart(brokenUrls, "?Time=", "Time="));
    WriteTwoDigits(out, localTime.date.day);
    WriteText(out, MonthToText(localTime.date.month));
    WriteTwoDigits(out, localTime.time.hour);
    out << static_cast<byte>(':');
    WriteTwoDigits(out, localTime.time.minute);
    out << static_cast<byte>(':');
    WriteTwoDigits(out, localTime.time.second);
    WriteText(out, FieldStart(brokenUrls, "?rand=", "&rand="));
    // One byte per pass from the top down: 0x0A1B2C3D gives 0a, 1b, 2c, 3d. Leading zeroes are
    // kept, so the field has eight digits for every number.
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint32_t value = (random >> shift) & 0xFF;
        out << static_cast<byte>(Ascii::HexDigit(value >> 4)) << static_cast<byte>(Ascii::HexDigit(value & 0xF));
    }
}

Stringy BuildDirectoryRequestURL(ConstData gatherURL, bool brokenUrls, ConstData randomQuery,
                                 ConstManyVersionRef sourceVersions, RequiredVersionChoice required) {
    Stringy url(gatherURL);
    // Broken URLs get no separator here, since their random query already begins with "?".
    if (!brokenUrls) url += gatherURL.Contains(ConstData("?")) ? "&" : "?";
    url += randomQuery;
    url += brokenUrls ? "?ManyVersionSha1=" : "&ManyVersionSha1=";
    url += ManyVersionToSHA1(sourceVersions).c_str();
    // Tested before the number, so a CRC choice sends useCRC=1 even when the required version is
    // 0.
    if (required.requiredVersionIsCRC) {
        url += brokenUrls ? "?useCRC=1" : "&useCRC=1";
    } else if (required.requiredVersion > 0) {
        url += brokenUrls ? "?useCRC=0" : "&useCRC=0";
    }
    return url;
}
