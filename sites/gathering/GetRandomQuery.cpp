/*
 * Lets WriteRandomQuery fill a static buffer through a bounded cursor, then terminates the text at
 * the length used.
 */
#include "sites/gathering/GetRandomQuery.h"

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "sites/SiteServiceHooks.h"
#include "sites/gathering/DirectoryRequestURL.h"

namespace {
constexpr uint32_t cQueryCapacity = 256;
char sQuery[cQueryCapacity];
}  // namespace

const char* GetRandomQuery(const Site& site, bool brokenUrls) {
    // One byte is held back, so at most 255 characters are written and the terminator still fits.
    Buffer out(Data(reinterpret_cast<byte*>(sQuery), cQueryCapacity - 1));
    sQuery[0] = 0;
    WriteRandomQuery(out, brokenUrls, TimeObject(Instant::Now(), TimeZone::Local()), SiteServiceHooks::The().RandomNumber(site));
    sQuery[out.UsedLength()] = 0;
    return sQuery;
}
