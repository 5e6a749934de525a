// The URL of a gather directory request, built from plain values: the
// gather URL (the relay's "...ZIVGatherMirror.exe?url=<site URL>" or a
// site's own gather URL), the time and random query, the digest of the
// client's source versions and the pending request's CRC choice. Relays
// before 6.0 need "broken" URLs, in which every query field is introduced
// by "?". Pure functions; any thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeObject.h"

// Writes "Time=" ("?Time=" with broken URLs), the local time as the day of
// the month in two digits, the three-letter month and hh:mm:ss (15Dec13:45:12),
// then "&rand=" ("?rand=") and the random number's four bytes, most
// significant first, as eight lower-case hexadecimal digits. Throws
// DataOverflow when the text does not fit the buffer (what was written stays).
void WriteRandomQuery(Buffer& out, bool brokenUrls, const TimeObject& localTime, uint32_t random);

// The pending gather request's choice of the useCRC field.
struct RequiredVersionChoice {
    uint32_t requiredVersion = 0;
    // The required version names a many-part version by its CRC.
    bool requiredVersionIsCRC = false;
};

// The gather URL; unless brokenUrls, "&" when it holds a "?" already, else
// "?"; the random query; "&ManyVersionSha1=" ("?ManyVersionSha1=") and the
// SHA-1 of the source versions' text (ManyVersionToSHA1); then "&useCRC=1"
// when the required version is a CRC, else "&useCRC=0" when a version is
// required, else nothing ("?" forms with broken URLs). Throws std::bad_alloc.
Stringy BuildDirectoryRequestURL(ConstData gatherURL, bool brokenUrls, ConstData randomQuery,
                                 ConstManyVersionRef sourceVersions, RequiredVersionChoice required);
