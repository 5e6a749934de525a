#include "runtime/configuration/SettingName.h"

namespace {

bool HoldsAnyOf(ConstData text, const char* bytes, uint32_t count) {
    for (uint32_t i = 0; i < text.Length(); ++i)
        for (uint32_t b = 0; b < count; ++b)
            if (text[i] == static_cast<byte>(bytes[b])) return true;
    return false;
}

bool BeginsLikeAnotherLine(ConstData text) {
    return !text.IsEmpty() && (text[0] == ';' || text[0] == '#' || text[0] == '[');
}

bool IsWhite(byte c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes that would end a section line or split its name ('\0' counted).
constexpr char cSectionBreakers[] = {'\r', '\n', '\0', ']', ':'};
constexpr char cKeyBreakers[] = {'\r', '\n', '\0', '='};

}  // namespace

bool IsSafeSettingName(ConstData name) {
    return !HoldsAnyOf(name, cSectionBreakers, sizeof cSectionBreakers) && !BeginsLikeAnotherLine(name);
}

void CheckSettingName(ConstData name) {
    if (!IsSafeSettingName(name)) throw InvalidSettingName();
}

bool IsSafeSectionPath(ConstData path) {
    // "[]" is no section line: keys below it would land in the section before.
    return !path.IsEmpty() && !HoldsAnyOf(path, cSectionBreakers, sizeof cSectionBreakers);
}

bool IsSafeValueName(ConstData name) {
    if (name.IsEmpty() || BeginsLikeAnotherLine(name)) return false;
    if (IsWhite(name[0]) || IsWhite(name[name.Length() - 1])) return false;
    return !HoldsAnyOf(name, cKeyBreakers, sizeof cKeyBreakers);
}
