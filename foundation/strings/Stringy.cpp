#include "foundation/strings/Stringy.h"

#include <cctype>
#include <cstring>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/bytes/Overflow.h"

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The buffer size for count bytes and the NUL; throws when it passes 32 bits.
uint32_t SizeFor(uint32_t count) {
    if (!CanAdd(count, uint32_t{1})) throw StringyLengthTooLong();
    return count + 1;
}

// The length of a NUL-terminated text, which must leave room for the NUL in 32 bits.
uint32_t TextLength(const char* text) {
    constexpr size_t cLongestText = 0xFFFFFFFEu;
    size_t length = std::strlen(text);
    if (length > cLongestText) throw StringyLengthTooLong();
    return static_cast<uint32_t>(length);
}

// A new buffer holding count bytes and a NUL.
char* CopyOf(const void* bytes, uint32_t count) {
    char* text = new char[SizeFor(count)];
    if (count) std::memcpy(text, bytes, count);
    text[count] = 0;
    return text;
}

// The text of a const char* operand as a span: null and "" are the empty span.
ConstData TextOf(const char* text) { return text ? ConstData(text, TextLength(text)) : ConstData(); }

// Compare's rule over two texts: the empty ones equal, an empty one first.
int32_t CompareTexts(ConstData a, ConstData b) {
    if (a.IsEmpty() && b.IsEmpty()) return 0;
    if (a.IsEmpty()) return -1;
    if (b.IsEmpty()) return 1;
    return ::Compare(a, b);
}

}  // namespace

Stringy::Stringy(const char* text) : m_text(nullptr), m_size(0) {
    if (!text) return;
    uint32_t length = TextLength(text);
    Adopt(CopyOf(text, length), length + 1);
}

Stringy::Stringy(const char* bytes, uint32_t count) : m_text(nullptr), m_size(0) {
    if (count == 0) return;
    const uint32_t size = SizeFor(count);
    Adopt(CopyOf(bytes, count), size);
}

Stringy::Stringy(const unsigned char* bytes, uint32_t count)
    : Stringy(reinterpret_cast<const char*>(bytes), count) {}

Stringy::Stringy(const ConstData& bytes) : Stringy(bytes.Chars(), bytes.Length()) {}

Stringy::Stringy(int value) : Stringy(static_cast<long long>(value)) {}
Stringy::Stringy(unsigned value) : Stringy(static_cast<unsigned long long>(value)) {}
Stringy::Stringy(long value) : Stringy(static_cast<long long>(value)) {}
Stringy::Stringy(unsigned long value) : Stringy(static_cast<unsigned long long>(value)) {}

Stringy::Stringy(long long value) : m_text(nullptr), m_size(0) {
    constexpr unsigned cDecimal = 10;
    FromNumeral(Numeral(value, cDecimal));
}

Stringy::Stringy(unsigned long long value) : m_text(nullptr), m_size(0) {
    constexpr unsigned cDecimal = 10;
    FromNumeral(Numeral(value, cDecimal));
}

Stringy::Stringy(const Stringy& other) : m_text(nullptr), m_size(0) {
    if (!other.m_text) return;
    // The whole buffer, NUL included, so a one-byte "" stays one byte.
    char* text = new char[other.m_size];
    std::memcpy(text, other.m_text, other.m_size);
    Adopt(text, other.m_size);
}

Stringy& Stringy::operator=(const char* text) {
    if (text == m_text) return *this;
    // Copy first: the text may lie inside the buffer being replaced.
    Stringy copy(text);
    delete[] m_text;
    Adopt(copy.m_text, copy.m_size);
    copy.m_text = nullptr;
    copy.m_size = 0;
    return *this;
}

Stringy& Stringy::operator=(const Stringy& other) {
    if (this == &other) return *this;
    delete[] m_text;
    Adopt(nullptr, 0);
    if (other.m_size < 2) return *this;
    Adopt(CopyOf(other.m_text, other.GetLength()), other.m_size);
    return *this;
}

Stringy& Stringy::operator=(Stringy&& other) noexcept {
    if (this == &other) return *this;
    delete[] m_text;
    Adopt(nullptr, 0);
    if (other.m_size >= 2) Adopt(other.m_text, other.m_size);
    else delete[] other.m_text;
    other.m_text = nullptr;
    other.m_size = 0;
    return *this;
}

void Stringy::Adopt(char* text, uint32_t size) {
    m_text = text;
    m_size = size;
}

void Stringy::Append(const char* bytes, uint32_t count) {
    if (count == 0) return;
    const uint32_t length = GetLength();
    if (!CanAdd(length, count)) throw StringyLengthTooLong();
    const uint32_t size = SizeFor(length + count);
    // The new buffer is filled before the old one goes, so appending the
    // string to itself reads valid bytes.
    char* text = new char[size];
    if (length) std::memcpy(text, m_text, length);
    std::memcpy(text + length, bytes, count);
    text[length + count] = 0;
    delete[] m_text;
    Adopt(text, size);
}

void Stringy::FromNumeral(ConstData digits) { Adopt(CopyOf(digits.Start(), digits.Length()), digits.Length() + 1); }

Stringy& Stringy::operator+=(const Stringy& other) {
    Append(other.m_text, other.GetLength());
    return *this;
}

Stringy& Stringy::operator+=(const char* text) {
    if (!text) return *this;
    Append(text, TextLength(text));
    return *this;
}

Stringy& Stringy::operator+=(char c) {
    if (c == 0) return *this;
    Append(&c, 1);
    return *this;
}

Stringy& Stringy::operator+=(const ConstData& bytes) {
    Append(bytes.Chars(), bytes.Length());
    return *this;
}

Stringy operator+(const Stringy& left, const Stringy& right) {
    Stringy sum(left);
    sum += right;
    return sum;
}

Stringy operator+(const Stringy& left, char right) {
    Stringy sum(left);
    sum += right;
    return sum;
}

Stringy Stringy::Mid(int32_t start, int32_t count) const {
    if (start < 0) start = 0;
    if (count < 0) count = 0;
    const uint32_t length = GetLength();
    const uint32_t from = static_cast<uint32_t>(start);
    if (from >= length || count == 0) return Stringy();
    uint32_t taken = static_cast<uint32_t>(count);
    if (taken > length - from) taken = length - from;
    return Stringy(m_text + from, taken);
}

Stringy Stringy::Mid(int32_t start) const {
    // Worked out in 64 bits: a negative start must not wrap the count.
    int64_t count = static_cast<int64_t>(GetLength()) - start;
    if (count > INT32_MAX) count = INT32_MAX;
    return Mid(start, static_cast<int32_t>(count));
}

Stringy Stringy::Left(int32_t n) const {
    if (n <= 0) return Stringy();
    uint32_t taken = static_cast<uint32_t>(n);
    if (taken > GetLength()) taken = GetLength();
    return Stringy(m_text, taken);
}

Stringy Stringy::Right(int32_t n) const {
    if (n <= 0) return Stringy();
    uint32_t taken = static_cast<uint32_t>(n);
    if (taken > GetLength()) taken = GetLength();
    return Stringy(m_text + GetLength() - taken, taken);
}

int32_t Stringy::Find(char c) const {
    const uint32_t length = GetLength();
    for (uint32_t i = 0; i < length; ++i) {
        if (m_text[i] == c) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t Stringy::FindFromRight(char c) const {
    for (uint32_t i = GetLength(); i > 0; --i) {
        if (m_text[i - 1] == c) return static_cast<int32_t>(i - 1);
    }
    return -1;
}

Stringy Stringy::SubstringAfterLastSeparator(char separator) const {
    int32_t at = FindFromRight(separator);
    if (at < 0) return Stringy();
    Stringy after = Mid(at + 1);
    after.StripLeadingAndTrailingWhite();
    return after;
}

bool Stringy::Contains(const char* needle) const {
    if (!needle) return true;
    if (!m_text) return false;
    return AsConstData().Contains(TextOf(needle));
}

int32_t Stringy::Compare(const Stringy& other) const { return CompareTexts(AsConstData(), other.AsConstData()); }

int32_t Stringy::CompareNoCase(const Stringy& other) const {
    if (!m_text && !other.m_text) return 0;
    if (!m_text) return -1;
    if (!other.m_text) return 1;
    return Ascii::CompareUppercase(ConstData(m_text, m_size), ConstData(other.m_text, other.m_size));
}

bool Stringy::EqualIgnoringCase(const Stringy& other) const {
    return Ascii::EqualIgnoringCase(ConstData(m_text, m_size), ConstData(other.m_text, other.m_size));
}

bool Stringy::StartsWith(const char* prefix) const { return AsConstData().StartsWith(TextOf(prefix)); }

bool Stringy::StartsWithIgnoringCase(const Stringy& prefix) const {
    const uint32_t length = prefix.GetLength();
    if (length > GetLength()) return false;
    return Ascii::EqualIgnoringCase(ConstData(m_text, length), prefix.AsConstData());
}

bool Stringy::StartsWithIgnoringCase(const char* prefix) const {
    ConstData wanted = TextOf(prefix);
    if (wanted.Length() > GetLength()) return false;
    return Ascii::EqualIgnoringCase(ConstData(m_text, wanted.Length()), wanted);
}

void Stringy::TrimLeft() {
    const uint32_t length = GetLength();
    uint32_t first = 0;
    while (first < length && IsWhite(m_text[first])) ++first;
    if (first == 0) return;
    *this = Stringy(m_text + first, length - first);
}

void Stringy::StripLeadingAndTrailingWhite() {
    const uint32_t length = GetLength();
    uint32_t first = 0;
    while (first < length && IsWhite(m_text[first])) ++first;
    uint32_t end = length;
    while (end > first && IsWhite(m_text[end - 1])) --end;
    if (first == 0 && end == length && m_size != 1) return;
    *this = Stringy(m_text + first, end - first);
}

uint32_t Stringy::Replace(char from, char to) {
    uint32_t replaced = 0;
    const uint32_t length = GetLength();
    for (uint32_t i = 0; i < length; ++i) {
        if (m_text[i] != from) continue;
        m_text[i] = to;
        ++replaced;
    }
    return replaced;
}

void Stringy::MakeUpper() {
    const uint32_t length = GetLength();
    for (uint32_t i = 0; i < length; ++i) {
        m_text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[i])));
    }
}

void Stringy::MakeLower() {
    const uint32_t length = GetLength();
    for (uint32_t i = 0; i < length; ++i) {
        m_text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_text[i])));
    }
}

uint32_t Stringy::SplitSeparatedStringsIntoArray(const char* text, char separator, std::vector<Stringy>& out,
                                                 uint32_t maxCount, bool strip) {
    // strchr finds the terminator itself, so a NUL would step past the text.
    if (separator == '\0') throw StringyNulSeparator();
    if (maxCount == 0 || !text || !*text) return 0;
    uint32_t appended = 0;
    const char* item = text;
    while (appended < maxCount) {
        const char* end = std::strchr(item, separator);
        const bool last = end == nullptr;
        if (last) end = item + std::strlen(item);
        out.emplace_back(item, static_cast<uint32_t>(end - item));
        if (strip) out.back().StripLeadingAndTrailingWhite();
        ++appended;
        if (last) break;
        item = end + 1;
    }
    return appended;
}

bool operator==(const Stringy& a, const Stringy& b) { return a.Compare(b) == 0; }
bool operator!=(const Stringy& a, const Stringy& b) { return a.Compare(b) != 0; }
bool operator<(const Stringy& a, const Stringy& b) { return a.Compare(b) < 0; }
bool operator>(const Stringy& a, const Stringy& b) { return a.Compare(b) > 0; }
bool operator<=(const Stringy& a, const Stringy& b) { return a.Compare(b) <= 0; }
bool operator>=(const Stringy& a, const Stringy& b) { return a.Compare(b) >= 0; }

bool operator==(const Stringy& a, const char* b) { return CompareTexts(a.AsConstData(), TextOf(b)) == 0; }
bool operator!=(const Stringy& a, const char* b) { return CompareTexts(a.AsConstData(), TextOf(b)) != 0; }
bool operator<(const Stringy& a, const char* b) { return CompareTexts(a.AsConstData(), TextOf(b)) < 0; }
bool operator>(const Stringy& a, const char* b) { return CompareTexts(a.AsConstData(), TextOf(b)) > 0; }
bool operator<=(const Stringy& a, const char* b) { return CompareTexts(a.AsConstData(), TextOf(b)) <= 0; }
bool operator>=(const Stringy& a, const char* b) { return CompareTexts(a.AsConstData(), TextOf(b)) >= 0; }

bool operator==(const char* a, const Stringy& b) { return CompareTexts(TextOf(a), b.AsConstData()) == 0; }
bool operator!=(const char* a, const Stringy& b) { return CompareTexts(TextOf(a), b.AsConstData()) != 0; }
bool operator<(const char* a, const Stringy& b) { return CompareTexts(TextOf(a), b.AsConstData()) < 0; }
bool operator>(const char* a, const Stringy& b) { return CompareTexts(TextOf(a), b.AsConstData()) > 0; }
bool operator<=(const char* a, const Stringy& b) { return CompareTexts(TextOf(a), b.AsConstData()) <= 0; }
bool operator>=(const char* a, const Stringy& b) { return CompareTexts(TextOf(a), b.AsConstData()) >= 0; }
