/*
 * Turns decimal text into 32-bit values by accumulating digits in 64 bits. The two overloads
 * differ in how they treat spaces and report failure.
 */
#include "sites/masthead/ConstDataToUint32.h"

namespace {

constexpr uint64_t cMaxUint32 = 0xFFFFFFFFu;

bool IsDigit(byte b) { return b >= '0' && b <= '9'; }

}  // namespace

uint32_t ConstDataToUint32(ConstData text) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < text.Length(); ++i) {
        const byte b = text[i];
        if (b == ' ') continue;
        if (!IsDigit(b)) return 0;
        value = value * 10 + (b - '0');
        // Testing after every digit keeps value at most 4294967295 before the next multiplication,
        // so even a very long text cannot overflow 64 bits.
        if (value > cMaxUint32) return 0;
    }
    return static_cast<uint32_t>(value);
}

bool ConstDataToUint32(ConstData text, unsigned long& value) {
    if (text.IsEmpty()) {
        value = 0;
        return false;
    }
    uint64_t result = 0;
    for (uint32_t i = 0; i < text.Length(); ++i) {
        const byte b = text[i];
        if (!IsDigit(b)) return false;
        result = result * 10 + (b - '0');
        if (result > cMaxUint32) return false;
    }
    value = static_cast<unsigned long>(result);
    return true;
}
