#include "notifyui/text/IntegerFormatter.h"

#include <array>

#include "notifyui/text/FormatErrors.h"
#include "notifyui/text/UFormat.h"

namespace {

constexpr uint32_t cDigitSlots = 20;  // 2^64 - 1 has 20 decimal digits
constexpr const char* cPicture = "{sign}{j}{i}{h}{g}{f}{e}{d}{c}{b}{a}{9}{8}{7}{6}{5}{4}{3}{2}{1}{0}";
constexpr const char* cDigits = "0123456789";

AutoUString<UTF8> Picture(bool negative, uint64_t magnitude) {
    const FormatOverrideContext& context = GlobalFormatOverrideContext();
    std::array<UStringRef<UTF8>, cDigitSlots + 1> slots{};
    if (negative) {
        const UStringRef<UTF8> minus = EncodingCast<UStringRef<UTF8>>("-");
        slots[0] = context.Override(minus, minus);
    }
    uint32_t slot = cDigitSlots;
    do {
        if (slot == 0) throw NumberCannotBeFormatted();
        const auto* digit = reinterpret_cast<const uint8_t*>(cDigits) + magnitude % 10;
        const UStringRef<UTF8> text{digit, digit + 1, false};
        slots[slot--] = context.Override(text, text);
        magnitude /= 10;
    } while (magnitude != 0);
    const UStringRef<UTF8> picture = EncodingCast<UStringRef<UTF8>>(cPicture);
    FormattedString<cDigitSlots + 1> bound{context.Override(picture, picture), {}};
    MakeFormatParameterBindings(picture, slots.data(), cDigitSlots + 1, bound.bindings.data());
    return MakeUString(bound);
}

}  // namespace

AutoUString<UTF8> UnsignedIntegerFormatter::operator()(uint64_t value) const { return Picture(false, value); }

AutoUString<UTF8> SignedIntegerFormatter::operator()(int64_t value) const {
    if (value >= 0) return Picture(false, static_cast<uint64_t>(value));
    return Picture(true, 0 - static_cast<uint64_t>(value));
}
