// Relative references: for two URLs cut from the input at its first NUL,
// (target - base) + base is the target whenever the difference is defined.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "formats/url/URL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (!nul) return 0;
    const URL target(ConstData(data, static_cast<uint32_t>(nul - data)));
    const URL base(ConstData(nul + 1, static_cast<uint32_t>(data + size - nul - 1)));
    URL reference;
    try {
        reference = target - base;
    } catch (const DebuggableException&) {
        // No scheme, an opaque URL or a missing path: refused as documented.
        return 0;
    }
    if (!(reference + base == target)) std::abort();
    return 0;
}
