#include "runtime/unix/UnixLocal8Bit.h"

#include <langinfo.h>

#include <cstdlib>
#include <cwchar>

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

template <>
AutoUString<UTF8> Transcode<UTF8, Local8Bit>(UStringRef<Local8Bit> text) {
    const AutoUString<UTF32> wide = UnixPlatform::ToNativeUnicode(text);
    return Transcode<UTF8, UTF32>(wide.Ref());
}

template <>
AutoUString<Local8Bit> Transcode<Local8Bit, UTF8>(UStringRef<UTF8> text) {
    const AutoUString<UTF32> wide = Transcode<UTF32, UTF8>(text);
    return UnixPlatform::FromNativeUnicode(wide.Ref());
}
