#include "transport/http/downloads/DownloadFileInfo.h"

#include <string_view>

#include "foundation/strings/PathParts.h"

namespace {

Stringy Stripped(ConstData text) {
    Stringy result(text);
    result.StripLeadingAndTrailingWhite();
    return result;
}

// The index of the first or last comma or colon of text, or its length.
uint32_t FirstOf(ConstData text, byte c, uint32_t from = 0) {
    uint32_t i = from;
    while (i < text.Length() && text[i] != c) ++i;
    return i;
}

uint32_t LastOf(ConstData text, byte c) {
    for (uint32_t i = text.Length(); i > 0; --i)
        if (text[i - 1] == c) return i - 1;
    return text.Length();
}

constexpr char cSizePrefix[] = "size:";
constexpr uint32_t cSizePrefixLength = sizeof cSizePrefix - 1;

}  // namespace

DownloadFileInfo::DownloadFileInfo(ConstData headerValue) {
    const uint32_t firstComma = FirstOf(headerValue, ',');
    if (firstComma == headerValue.Length()) return;
    m_size = Stripped(headerValue.Sub(0, firstComma));
    const uint32_t secondComma = FirstOf(headerValue, ',', firstComma + 1);
    if (secondComma == headerValue.Length()) return;
    CrackHashTypeAndValue(headerValue.Sub(firstComma + 1, secondComma));
    m_url = Stripped(headerValue.From(secondComma + 1));
}

DownloadFileInfo::DownloadFileInfo(ConstData url, ConstData sizeField, ConstData hashField, ConstData name,
                                   bool required)
    : m_url(Stripped(url)), m_name(name), m_required(required) {
    if (sizeField.StartsWith(ConstData(cSizePrefix)) && sizeField != ConstData("size:null"))
        m_size = Stripped(sizeField.From(cSizePrefixLength));
    CrackHashTypeAndValue(hashField);
}

void DownloadFileInfo::CrackHashTypeAndValue(ConstData field) {
    const uint32_t colon = LastOf(field, ':');
    if (colon == field.Length()) return;
    m_hashType = Stripped(field.Sub(0, colon));
    m_hash = Stripped(field.From(colon + 1));
    if (m_hash == "null") m_hash = Stringy();
}

Stringy DownloadFileInfo::GetName() const {
    if (!m_name.IsEmpty()) return m_name;
    const std::string_view name = SplitAtLastSlash(m_url.CString()).NameAfterSlash();
    return Stringy(name.data(), static_cast<uint32_t>(name.size()));
}
