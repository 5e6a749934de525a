#include "runtime/unix/UnixLocal8Bit.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/strings/AutoNullTerminated.h"
#include "foundation/containers/SizedAutoArray.h"

// The conversions write wide characters straight into UTF-32 units.
static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide characters are 32-bit code points");

namespace UnixPlatform {

namespace {

// What the conversion functions return for an invalid sequence.
constexpr size_t cConversionFailed = static_cast<size_t>(-1);

}  // namespace

AutoUString<UTF32> ToNativeUnicode(UStringRef<Local8Bit> text) {
    const AutoNullTerminated<char> local = MakeNullTerminatedString(text);
    const size_t count = std::mbstowcs(nullptr, local.Text(), 0);
    if (count == cConversionFailed || count >= UINT32_MAX) throw MultiByteToWideConvertError();
    SizedAutoArray<uint32_t> wide = CreateArray<uint32_t>(static_cast<uint32_t>(count + 1));
    // The units are written by the C library only and read afterwards.
    if (std::mbstowcs(reinterpret_cast<wchar_t*>(wide.Begin()), local.Text(), count) == cConversionFailed) {
        throw MultiByteToWideConvertError();
    }
    wide.Begin()[count] = 0;
    uint32_t* owned = wide.Release();
    return AutoUString<UTF32>(owned, owned + count);
}

AutoUString<Local8Bit> FromNativeUnicode(UStringRef<UTF32> text) {
    const AutoNullTerminated<uint32_t> wide = MakeNullTerminatedString(text);
    const auto* units = reinterpret_cast<const wchar_t*>(wide.Text());
    const size_t count = std::wcstombs(nullptr, units, 0);
    if (count == cConversionFailed || count >= UINT32_MAX) throw WideToMultiByteConvertError();
    SizedAutoArray<char> local = CreateArray<char>(static_cast<uint32_t>(count + 1));
    if (std::wcstombs(local.Begin(), units, count) == cConversionFailed) throw WideToMultiByteConvertError();
    local.Begin()[count] = 0;
    char* owned = local.Release();
    return AutoUString<Local8Bit>(owned, owned + count);
}

IANANamedTextEncoding IANAEncodingName(Local8Bit) { return IANANamedTextEncoding(nl_langinfo(CODESET)); }

}  // namespace UnixPlatform

namespace {

// True when every byte is one of 1 to 127: ASCII without the NUL that ends
// a text for the C library. Written as one reduction so that it runs over
// many bytes at a time.
bool IsAsciiWithoutNul(const uint8_t* begin, const uint8_t* end) {
    uint8_t outside = 0;
    // b | (b - 1) has its top bit set exactly for 0 and for 128 to 255.
    for (const uint8_t* at = begin; at != end; ++at) outside |= static_cast<uint8_t>(*at | (*at - 1));
    return (outside & 0x80) == 0;
}

// Whether the calling thread's locale maps each of the bytes 1 to 127 to the
// code point of the same number and back, as every ASCII-based encoding
// does (and a stateful one that ESC shifts does not). Tried once per code
// set name, which names the conversion tables.
bool LocaleKeepsAscii() {
    thread_local std::string triedCodeSet;
    thread_local bool tried = false;
    thread_local bool keeps = false;
    const char* codeSet = nl_langinfo(CODESET);
    if (tried && triedCodeSet == codeSet) return keeps;
    char bytes[128];
    wchar_t wide[128];
    for (int i = 1; i < 128; ++i) bytes[i - 1] = static_cast<char>(i);
    bytes[127] = 0;
    keeps = std::mbstowcs(wide, bytes, 128) == 127;
    for (int i = 1; keeps && i < 128; ++i) keeps = wide[i - 1] == static_cast<wchar_t>(i);
    char back[128];
    keeps = keeps && std::wcstombs(back, wide, 128) == 127 && std::memcmp(back, bytes, 128) == 0;
    triedCodeSet = codeSet;
    tried = true;
    return keeps;
}

// A copy of the units, for a text that reads the same in both encodings.
template <typename To, typename From>
AutoUString<To> SameUnits(UStringRef<From> text) {
    const auto* begin = reinterpret_cast<const typename To::Unit*>(text.begin);
    const auto* end = reinterpret_cast<const typename To::Unit*>(text.end);
    if (begin != end) return MakeUString<To>(begin, end);
    // As the conversions give it: empty, with its own one-unit buffer.
    SizedAutoArray<typename To::Unit> buffer = CreateArray<typename To::Unit>(1);
    buffer.Begin()[0] = 0;
    typename To::Unit* owned = buffer.Release();
    return AutoUString<To>(owned, owned);
}

}  // namespace

// ASCII text in a locale that keeps ASCII is the same bytes in UTF-8: the
// usual case (names, Base64, protocol texts) skips the two conversions and
// the UTF-32 copy four times its size.
template <>
AutoUString<UTF8> Transcode<UTF8, Local8Bit>(UStringRef<Local8Bit> text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.begin);
    if (IsAsciiWithoutNul(bytes, bytes + text.Length()) && LocaleKeepsAscii()) return SameUnits<UTF8>(text);
    const AutoUString<UTF32> wide = UnixPlatform::ToNativeUnicode(text);
    return Transcode<UTF8, UTF32>(wide.Ref());
}

template <>
AutoUString<Local8Bit> Transcode<Local8Bit, UTF8>(UStringRef<UTF8> text) {
    if (IsAsciiWithoutNul(text.begin, text.end) && LocaleKeepsAscii()) return SameUnits<Local8Bit>(text);
    const AutoUString<UTF32> wide = Transcode<UTF32, UTF8>(text);
    return UnixPlatform::FromNativeUnicode(wide.Ref());
}
