#include "notifyui/text/UFormat.h"

#include <string>

#include "foundation/text/Transcode.h"
#include "runtime/unix/UnixLocal8Bit.h"

namespace {

// The length of the UTF-8 sequence a lead byte opens (1 for a byte that
// opens none, which then stands alone).
uint32_t SequenceLength(uint8_t lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 1;
}

bool IsUTF8(UStringRef<UTF8> sequence) {
    try {
        Transcode<UTF32, UTF8>(sequence);
        return true;
    } catch (const DebuggableException&) {
        return false;  // malformed: the caller replaces one byte at a time
    }
}

AutoNullTerminated<char> Adopt(AutoUString<Local8Bit>&& local) {
    if (local.Length() == 0) return AutoNullTerminated<char>(AutoNullTerminated<char>::EmptyString, nullptr);
    char* owned = local.Release();
    return AutoNullTerminated<char>(owned, owned);
}

// Character by character: each one the locale holds is converted, every
// other one (and every malformed byte) is written as "?".
AutoUString<Local8Bit> TranscodeReplacing(UStringRef<UTF8> text) {
    std::string local;
    local.reserve(text.Length());
    for (const uint8_t* p = text.begin; p < text.end;) {
        uint32_t length = SequenceLength(*p);
        if (length > static_cast<uint32_t>(text.end - p)) length = 1;
        try {
            const AutoUString<Local8Bit> one = Transcode<Local8Bit, UTF8>(UStringRef<UTF8>{p, p + length, false});
            local.append(one.Begin(), one.Length());
            p += length;
        } catch (const DebuggableException&) {
            // Not representable here, or not UTF-8: one "?" for the lead byte
            // of a valid sequence, one per byte of a broken one.
            local.push_back('?');
            p += IsUTF8(UStringRef<UTF8>{p, p + length, false}) ? length : 1;
        }
    }
    return MakeUString<Local8Bit>(local.data(), local.data() + local.size());
}

}  // namespace

FormatPlusArguments<0> UFormat(UStringRef<UTF8> key, UStringRef<UTF8> defaultText, const FormatOverrideContext& context) {
    const FormatPlan* plan = nullptr;
    const UStringRef<UTF8> format = context.Override(key, defaultText, plan);
    return FormatPlusArguments<0>{key, format, {}, plan};
}

FormatPlusArguments<0> UFormat(UStringRef<UTF8> key, UStringRef<UTF8> defaultText) {
    return UFormat(key, defaultText, GlobalFormatOverrideContext());
}

FormatPlusArguments<0> UFormat(const char* key) {
    const UStringRef<UTF8> text = EncodingCast<UStringRef<UTF8>>(key);
    return UFormat(text, text);
}

AutoNullTerminated<char> MakeLocalString(UStringRef<UTF8> text) {
    if (text.IsEmpty()) return AutoNullTerminated<char>(AutoNullTerminated<char>::EmptyString, nullptr);
    try {
        return Adopt(Transcode<Local8Bit, UTF8>(text));
    } catch (const DebuggableException&) {
        // The fallback below keeps what the locale can show.
    }
    return Adopt(TranscodeReplacing(text));
}

AutoNullTerminated<char> MakeLocalString(const AutoUString<UTF8>& text) { return MakeLocalString(text.Ref()); }
AutoNullTerminated<char> MakeLocalString(const SharedUString<UTF8>& text) { return MakeLocalString(text.Ref()); }
