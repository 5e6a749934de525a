#include "foundation/strings/StringPL.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/bytes/Numeral.h"
#include "foundation/containers/ScopeExit.h"

namespace {

const char* OrEmpty(const char* s) { return s ? s : ""; }

// A length from strlen, which must fit the 32-bit lengths of a buffer.
uint32_t TextLength(const char* s) {
    size_t length = std::strlen(s);
    if (length >= UINT32_MAX) throw StringPLOutOfBoundsException();
    return static_cast<uint32_t>(length);
}

// A new exact buffer holding n bytes of s and a NUL.
char* MakeBuffer(const char* s, uint32_t n) {
    if (n == UINT32_MAX) throw StringPLOutOfBoundsException();
    char* text = AllocateStringBufferOfSize(n + 1);
    if (n) std::memcpy(text, s, n);
    text[n] = '\0';
    GetBufferInfoOfString(text)->stringLength = n;
    return text;
}

}  // namespace

char* AllocateStringBufferOfSize(uint32_t n) {
    if (n > cMaxStringBufferLength) throw StringPLOutOfBoundsException();
    void* block = ::operator new(sizeof(BufferInfo) + static_cast<size_t>(n));
    BufferInfo* info = static_cast<BufferInfo*>(block);
    info->bufferLength = n;
    info->stringLength = 0;
    char* text = static_cast<char*>(block) + sizeof(BufferInfo);
    if (n) text[0] = '\0';
    return text;
}

void DeleteStringBuffer(char* text) {
    if (!text) return;
    ::operator delete(text - sizeof(BufferInfo));
}

StringPL::StringPL() : m_text(MakeBuffer("", 0)) {}

StringPL::StringPL(const char* s) : m_text(MakeBuffer(OrEmpty(s), TextLength(OrEmpty(s)))) {}

StringPL::StringPL(const char* s, uint32_t n) : m_text(s ? MakeBuffer(s, n) : MakeBuffer("", 0)) {}

StringPL::StringPL(const StringPL& other) : m_text(MakeBuffer(other.m_text, other.GetLength())) {}

StringPL::~StringPL() { DeleteStringBuffer(m_text); }

void StringPL::Adopt(char* text) {
    char* old = m_text;
    m_text = text;
    DeleteStringBuffer(old);
}

StringPL& StringPL::operator=(const char* s) {
    if (s == m_text) return *this;
    s = OrEmpty(s);
    Adopt(MakeBuffer(s, TextLength(s)));
    return *this;
}

StringPL& StringPL::operator=(const StringPL& other) {
    if (this == &other) return *this;
    Adopt(MakeBuffer(other.m_text, other.GetLength()));
    return *this;
}

void StringPL::SetStringLength(uint32_t n) {
    if (n >= GetBufferLength()) throw StringPLOutOfBoundsException();
    Info()->stringLength = n;
    m_text[n] = '\0';
}

StringPL& StringPL::operator+=(const char* s) {
    s = OrEmpty(s);
    return Append(s, TextLength(s));
}

StringPL& StringPL::AppendGrowing(const char* s, uint32_t n) {
    if (!s || n == 0) return *this;
    const uint32_t length = GetLength();
    const uint64_t needed = static_cast<uint64_t>(length) + n + 1;
    if (needed > cMaxStringBufferLength) throw StringPLOutOfBoundsException();
    if (needed <= GetBufferLength()) {
        // s may be part of this text; it never overlaps the free space.
        std::memmove(m_text + length, s, n);
    } else {
        uint64_t size = GetBufferLength();
        while (size < needed) size *= 2;
        // Doubling may pass what a block can hold although the text fits.
        if (size > cMaxStringBufferLength) size = needed;
        char* text = AllocateStringBufferOfSize(static_cast<uint32_t>(size));
        std::memcpy(text, m_text, length);
        std::memcpy(text + length, s, n);  // before the old buffer, which s may be in, goes
        Adopt(text);
    }
    m_text[length + n] = '\0';
    Info()->stringLength = length + n;
    return *this;
}

StringPL StringPL::operator+(const char* s) const {
    StringPL result(*this);
    result += s;
    return result;
}

char StringPL::GetAt(int i) const {
    if (i < 0 || static_cast<uint32_t>(i) >= GetLength()) throw StringPLOutOfBoundsException();
    return m_text[i];
}

StringPL StringPL::Mid(int start, int count) const {
    const int64_t length = GetLength();
    if (start < 0 || start > length || count < 0) throw StringPLOutOfBoundsException();
    const int64_t taken = std::min<int64_t>(length - start, count);
    return StringPL(m_text + start, static_cast<uint32_t>(taken));
}

StringPL StringPL::Mid(int start) const {
    const int64_t length = GetLength();
    if (start < 0 || start > length) throw StringPLOutOfBoundsException();
    return StringPL(m_text + start, static_cast<uint32_t>(length - start));
}

StringPL StringPL::Left(int n) const {
    if (n < 0) throw StringPLOutOfBoundsException();
    const int64_t taken = std::min<int64_t>(n, GetLength());
    return StringPL(m_text, static_cast<uint32_t>(taken));
}

StringPL StringPL::Right(int n) const {
    if (n < 0) throw StringPLOutOfBoundsException();
    const int64_t length = GetLength();
    const int64_t taken = std::min<int64_t>(n, length);
    return StringPL(m_text + (length - taken), static_cast<uint32_t>(taken));
}

int StringPL::Find(const char* s, int start) const {
    if (start < 0) throw StringPLOutOfBoundsException();
    s = OrEmpty(s);
    const int64_t needle = static_cast<int64_t>(std::strlen(s));
    const int64_t last = static_cast<int64_t>(GetLength()) - needle;
    for (int64_t i = start; i <= last; ++i) {
        if (std::memcmp(m_text + i, s, static_cast<size_t>(needle)) == 0) return static_cast<int>(i);
    }
    return -1;
}

int StringPL::Find(char c, int start) const {
    if (start >= 0 && static_cast<uint32_t>(start) >= GetLength()) return -1;
    GetAt(start);  // throws for a negative start
    for (uint32_t i = static_cast<uint32_t>(start); i < GetLength(); ++i) {
        if (m_text[i] == c) return static_cast<int>(i);
    }
    return -1;
}

int StringPL::FindNoCase(const char* s, int start) const {
    if (start < 0) throw StringPLOutOfBoundsException();
    s = OrEmpty(s);
    const int64_t needle = static_cast<int64_t>(std::strlen(s));
    const int64_t last = static_cast<int64_t>(GetLength()) - needle;
    for (int64_t i = start; i <= last; ++i) {
        if (::strncasecmp(m_text + i, s, static_cast<size_t>(needle)) == 0) return static_cast<int>(i);
    }
    return -1;
}

int StringPL::ReverseFind(char c, int fromEnd) const {
    // A negative fromEnd would start the search past the end of the text.
    if (fromEnd < 0) throw StringPLOutOfBoundsException();
    for (int64_t i = static_cast<int64_t>(GetLength()) - fromEnd - 1; i >= 0; --i) {
        if (m_text[i] == c) return static_cast<int>(i);
    }
    return -1;
}

int StringPL::Compare(const char* s) const { return std::strcmp(m_text, OrEmpty(s)); }

int StringPL::CompareNoCase(const char* s) const { return ::strcasecmp(m_text, OrEmpty(s)); }

void StringPL::MakeUpper() {
    for (uint32_t i = 0; i < GetLength(); ++i)
        m_text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[i])));
}

void StringPL::MakeLower() {
    for (uint32_t i = 0; i < GetLength(); ++i)
        m_text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_text[i])));
}

void StringPL::Replace(const char* from, const char* to) { ReplaceOccurrences(from, to, false); }

void StringPL::ReplaceNoCase(const char* from, const char* to) { ReplaceOccurrences(from, to, true); }

void StringPL::ReplaceOccurrences(const char* from, const char* to, bool ignoringCase) {
    from = OrEmpty(from);
    to = OrEmpty(to);
    const uint32_t fromLength = TextLength(from);
    if (fromLength == 0) return;
    const uint32_t toLength = TextLength(to);

    // Each search resumes after the previous occurrence, so occurrences
    // never overlap and replaced text is never searched again.
    std::vector<uint32_t> positions;
    for (int at = 0;;) {
        at = ignoringCase ? FindNoCase(from, at) : Find(from, at);
        if (at < 0) break;
        positions.push_back(static_cast<uint32_t>(at));
        at += static_cast<int>(fromLength);
    }
    if (positions.empty()) return;

    const uint64_t newLength =
        static_cast<uint64_t>(GetLength()) + positions.size() * (static_cast<uint64_t>(toLength)) -
        positions.size() * static_cast<uint64_t>(fromLength);
    if (newLength + 1 > cMaxStringBufferLength) throw StringPLOutOfBoundsException();
    char* text = AllocateStringBufferOfSize(static_cast<uint32_t>(newLength + 1));
    char* out = text;
    uint32_t copied = 0;
    for (uint32_t at : positions) {
        std::memcpy(out, m_text + copied, at - copied);
        out += at - copied;
        std::memcpy(out, to, toLength);
        out += toLength;
        copied = at + fromLength;
    }
    std::memcpy(out, m_text + copied, GetLength() - copied);
    out += GetLength() - copied;
    *out = '\0';
    GetBufferInfoOfString(text)->stringLength = static_cast<uint32_t>(newLength);
    Adopt(text);
}

void StringPL::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ScopeExit endArguments([&] { va_end(args); });
    FormatV(format, args);
}

void StringPL::FormatV(const char* format, va_list args) {
    static constexpr uint64_t cFirstFormatSize = 64;
    uint64_t size = std::max<uint64_t>(cFirstFormatSize, GetBufferLength());
    for (;;) {
        // Always a fresh buffer, freed or installed only after formatting,
        // because the arguments may point into the current text.
        char* text = AllocateStringBufferOfSize(static_cast<uint32_t>(size));
        va_list copy;
        va_copy(copy, args);
        const uint64_t offered = size - 1;
        const int formatted = std::vsnprintf(text, static_cast<size_t>(offered), format, copy);
        va_end(copy);
        if (formatted < 0) {
            text[0] = '\0';
            Adopt(text);
            return;
        }
        if (static_cast<uint64_t>(formatted) < offered) {
            GetBufferInfoOfString(text)->stringLength = static_cast<uint32_t>(formatted);
            Adopt(text);
            return;
        }
        DeleteStringBuffer(text);
        // The text is now known; doubling until it fits gives the same
        // buffer as formatting at each size in turn.
        while (size - 1 <= static_cast<uint64_t>(formatted)) size *= 2;
        if (size > cMaxStringBufferLength) throw StringPLOutOfBoundsException();
    }
}

bool operator==(const StringPL& a, const StringPL& b) { return a.Compare(b.AsChar()) == 0; }
bool operator!=(const StringPL& a, const StringPL& b) { return a.Compare(b.AsChar()) != 0; }
bool operator<(const StringPL& a, const StringPL& b) { return a.Compare(b.AsChar()) < 0; }
bool operator>(const StringPL& a, const StringPL& b) { return a.Compare(b.AsChar()) > 0; }
bool operator<=(const StringPL& a, const StringPL& b) { return a.Compare(b.AsChar()) <= 0; }
bool operator>=(const StringPL& a, const StringPL& b) { return a.Compare(b.AsChar()) >= 0; }
bool operator==(const StringPL& a, const char* b) { return a.Compare(b) == 0; }
bool operator!=(const StringPL& a, const char* b) { return a.Compare(b) != 0; }
bool operator<(const StringPL& a, const char* b) { return a.Compare(b) < 0; }
bool operator>(const StringPL& a, const char* b) { return a.Compare(b) > 0; }
bool operator<=(const StringPL& a, const char* b) { return a.Compare(b) <= 0; }
bool operator>=(const StringPL& a, const char* b) { return a.Compare(b) >= 0; }
bool operator==(const char* a, const StringPL& b) { return b.Compare(a) == 0; }
bool operator!=(const char* a, const StringPL& b) { return b.Compare(a) != 0; }
bool operator<(const char* a, const StringPL& b) { return b.Compare(a) > 0; }
bool operator>(const char* a, const StringPL& b) { return b.Compare(a) < 0; }
bool operator<=(const char* a, const StringPL& b) { return b.Compare(a) >= 0; }
bool operator>=(const char* a, const StringPL& b) { return b.Compare(a) <= 0; }

namespace {

StringPL DecimalText(const Numeral& digits) {
    const ConstData text = digits;
    return StringPL(text.Chars(), text.Length());
}

}  // namespace

StringPL FormatToStringPL(uint32_t value) { return DecimalText(Numeral(value)); }
StringPL FormatToStringPL(int32_t value) { return DecimalText(Numeral(value)); }
StringPL FormatToStringPL(unsigned long value) { return DecimalText(Numeral(value)); }
StringPL FormatToStringPL(long value) { return DecimalText(Numeral(value)); }
StringPL FormatToStringPL(unsigned long long value) { return DecimalText(Numeral(value)); }
StringPL FormatToStringPL(long long value) { return DecimalText(Numeral(value)); }
