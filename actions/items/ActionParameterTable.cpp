#include "actions/items/ActionParameterTable.h"

#include <string>

#include "foundation/bytes/Ascii.h"

namespace {

bool IsBlank(byte c) { return c == ' ' || c == '\t'; }
bool IsLineEndOrBlank(byte c) { return IsBlank(c) || c == '\r' || c == '\n'; }

// The line without its trailing blanks, tabs, CR and LF.
ConstData WithoutTrailingWhite(ConstData line) {
    uint32_t end = line.Length();
    while (end > 0 && IsLineEndOrBlank(line[end - 1])) --end;
    return line.Sub(0, end);
}

// Splits "name" = "value" into its name and value. The value runs from the
// byte after its opening quote to the line's final quote, so quotes inside
// it are kept; that opening quote has to lie before the final one, or a line
// such as "a" = " would have a value of negative length.
bool SplitDefinition(ConstData line, ConstData& name, ConstData& value) {
    const ConstData text = WithoutTrailingWhite(line);
    const uint32_t length = text.Length();
    if (length < 2 || text[length - 1] != '"' || text[0] != '"') return false;
    const uint32_t finalQuote = length - 1;
    uint32_t i = 1;
    while (i < finalQuote && text[i] != '"') {
        if (text[i] == '=') return false;
        ++i;
    }
    if (i >= finalQuote || i == 1) return false;  // no closing quote before the final one, or an empty name
    name = text.Sub(1, i);
    ++i;
    while (i < finalQuote && IsBlank(text[i])) ++i;
    if (i >= finalQuote || text[i] != '=') return false;
    ++i;
    while (i < finalQuote && IsBlank(text[i])) ++i;
    if (i >= finalQuote || text[i] != '"') return false;
    value = text.Sub(i + 1, finalQuote);
    return true;
}

// The value with each '%' and the two bytes after it replaced by one byte.
// Unlike PercentDecode this refuses an escape cut off by the end of the
// value, and reads a byte that is no hexadecimal digit as 0 rather than
// keeping the escape: header-field parameters have always been read so.
bool DecodeValue(ConstData value, std::string& out) {
    out.clear();
    out.reserve(value.Length());
    const uint32_t length = value.Length();
    for (uint32_t i = 0; i < length; ++i) {
        if (value[i] != '%') {
            out += static_cast<char>(value[i]);
            continue;
        }
        if (length - i < 3) return false;
        auto half = [](byte c) { return Ascii::HexDigits().Contains(c) ? Ascii::HexDigitValue(c) : 0u; };
        out += static_cast<char>(half(value[i + 1]) << 4 | half(value[i + 2]));
        i += 2;
    }
    return true;
}

}  // namespace

bool ActionParameterTable::Add(ConstData line, bool decode) {
    ConstData name, value;
    if (!SplitDefinition(line, name, value)) return false;
    ConstData existing;
    if (Find(name, existing)) return false;
    std::string entry(name.Chars(), name.Length());
    entry += '=';
    if (decode && value.Contains(ConstData("%"))) {
        std::string decoded;
        if (!DecodeValue(value, decoded)) return false;
        entry += decoded;
    } else {
        entry.append(value.Chars(), value.Length());
    }
    m_entries.Emplace(entry.data(), static_cast<uint32_t>(entry.size()));
    return true;
}

bool ActionParameterTable::Find(const ConstData& name, ConstData& value) const {
    for (uint32_t i = 0; i < m_entries.GetLength(); ++i) {
        const ConstData entry = m_entries[i].AsConstData();
        if (entry.Length() > name.Length() && entry.StartsWith(name) && entry[name.Length()] == '=') {
            value = entry.From(name.Length() + 1);
            return true;
        }
    }
    return false;
}

void ActionParameterTable::RemovePreDownloadEntries() {
    const uint32_t count = m_entries.GetLength();
    if (count > m_mark) m_entries.Release(count - m_mark);
}
