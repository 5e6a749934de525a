// The URL parse on arbitrary text: every accessor can be asked of any URL.
#include <cstdint>
#include <cstdlib>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "formats/url/URLInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        if (size > UINT32_MAX) {
            return 0;
        }
        const URLInfo info{ConstData(data, static_cast<uint32_t>(size))};
        if (info.HasScheme()) {
            (void)info.Scheme();
            (void)info.SchemeSpecificPart();
        }
        if (info.HasAuthority()) {
            (void)info.Authority();
            if (info.HasUserInfo()) {
                (void)info.UserInfo();
            }
            (void)info.Host();
        }
        if (info.HasPort()) {
            (void)info.Port();
        }
        if (info.HasPath()) {
            (void)info.Path();
        }
        if (info.HasQuery()) {
            (void)info.Query();
        }
    } catch (const DebuggableException&) {
        // A refused URL is a valid outcome; only crashes and sanitizer reports count.
    }
    return 0;
}
