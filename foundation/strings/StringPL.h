// StringPL: the portable layer's owned string. Its text lives in a string
// buffer block, a heap block that begins with a BufferInfo header
// {bufferLength, stringLength} followed by bufferLength bytes of text space;
// the string holds the text address and the header lies just before it. The
// text always ends with a NUL and the buffer grows by doubling. Copies are
// deep; a string belongs to one thread at a time.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <exception>

// An index or length outside a StringPL's rules. It derives from the standard
// exception class directly: handlers of DebuggableException do not catch it.
class StringPLOutOfBoundsException : public std::exception {
public:
    const char* what() const noexcept override { return "StringPLOutOfBoundsException"; }
};

struct BufferInfo {
    uint32_t bufferLength;  // bytes of text space after the header
    uint32_t stringLength;  // bytes before the NUL
};

// The largest text space whose block size (header included) fits in 32 bits.
inline constexpr uint32_t cMaxStringBufferLength = UINT32_MAX - sizeof(BufferInfo);

// A block with n bytes of text space holding the empty text (when n > 0);
// returns the text address. Throws StringPLOutOfBoundsException for n above
// cMaxStringBufferLength, std::bad_alloc when memory runs out.
char* AllocateStringBufferOfSize(uint32_t n);
// Frees the block of a text address from AllocateStringBufferOfSize (null is ignored).
void DeleteStringBuffer(char* text);
// The header of a text address from AllocateStringBufferOfSize. Inline:
// every length query and append goes through it.
inline BufferInfo* GetBufferInfoOfString(char* text) { return reinterpret_cast<BufferInfo*>(text - sizeof(BufferInfo)); }
inline const BufferInfo* GetBufferInfoOfString(const char* text) {
    return reinterpret_cast<const BufferInfo*>(text - sizeof(BufferInfo));
}

class StringPL {
public:
    // The empty text in a one-byte buffer.
    StringPL();
    // A null text gives the empty text; else a buffer of exactly strlen(s) + 1 bytes.
    StringPL(const char* s);  // NOLINT: implicit on purpose, texts convert freely
    // The first n bytes of s (which holds n bytes before any NUL) and a NUL;
    // null gives the empty text. n equal to the largest 32-bit value throws
    // StringPLOutOfBoundsException.
    StringPL(const char* s, uint32_t n);
    // A buffer of exactly the other's length + 1; spare capacity is not copied.
    StringPL(const StringPL& other);
    ~StringPL();

    // Null counts as the empty text; the string's own text changes nothing;
    // else a copy in a new exact buffer (the old one freed afterwards, so
    // parts of the string's own text may be assigned).
    StringPL& operator=(const char* s);
    StringPL& operator=(const StringPL& other);

    const char* AsChar() const { return m_text; }
    operator const char*() const { return m_text; }  // NOLINT
    uint32_t GetLength() const { return Info()->stringLength; }
    uint32_t GetBufferLength() const { return Info()->bufferLength; }
    bool IsEmpty() const { return GetLength() == 0; }
    // Sets the length and writes the NUL after it; n must be below the buffer
    // length, else StringPLOutOfBoundsException.
    void SetStringLength(uint32_t n);

    // Appends in place when the result and its NUL fit the buffer; otherwise
    // the buffer length doubles until they do. Null appends nothing. A result
    // too long for a buffer throws StringPLOutOfBoundsException.
    StringPL& operator+=(const char* s);
    // Appends the first n bytes of s. The common case, a text that fits the
    // buffer, is inline: parsers append short runs at a high rate.
    StringPL& Append(const char* s, uint32_t n) {
        BufferInfo* info = Info();
        if (!s || n == 0 || static_cast<uint64_t>(info->stringLength) + n >= info->bufferLength) {
            return AppendGrowing(s, n);
        }
        // s may be part of this text; it never overlaps the free space.
        std::memmove(m_text + info->stringLength, s, n);
        info->stringLength += n;
        m_text[info->stringLength] = '\0';
        return *this;
    }
    StringPL operator+(const char* s) const;

    // The byte at i; StringPLOutOfBoundsException unless 0 <= i < length.
    char GetAt(int i) const;
    // min(length - start, count) bytes from start; StringPLOutOfBoundsException
    // for start below 0 or above the length, or count below 0.
    StringPL Mid(int start, int count) const;
    StringPL Mid(int start) const;
    // The first or last min(n, length) bytes; a negative n throws.
    StringPL Left(int n) const;
    StringPL Right(int n) const;

    // The first index at or after start where s occurs, or -1 (also when
    // start is beyond length - strlen(s)); an empty s is found at start. A
    // negative start throws StringPLOutOfBoundsException.
    int Find(const char* s, int start = 0) const;
    bool Contains(const char* s) const { return Find(s, 0) != -1; }
    // The first index at or after start holding c, or -1 when start is not
    // below the length. A negative start throws.
    int Find(char c, int start = 0) const;
    bool Contains(char c) const { return Find(c, 0) != -1; }
    // Find, comparing each candidate with s ignoring case.
    int FindNoCase(const char* s, int start = 0) const;
    bool ContainsNoCase(const char* s) const { return FindNoCase(s, 0) != -1; }
    // Searches from index length - fromEnd - 1 down to 0 for c; -1 when that
    // start is negative or c is not there. A negative fromEnd throws.
    int ReverseFind(char c, int fromEnd = 0) const;

    // strcmp and strcasecmp; null compares as the empty text.
    int Compare(const char* s) const;
    bool Equals(const char* s) const { return Compare(s) == 0; }
    int CompareNoCase(const char* s) const;
    bool EqualsIgnoringCase(const char* s) const { return CompareNoCase(s) == 0; }

    // Maps each byte through toupper / tolower.
    void MakeUpper();
    void MakeLower();
    // Length 0, the buffer kept.
    void MakeEmpty() {
        Info()->stringLength = 0;
        m_text[0] = '\0';
    }

    // Replaces every occurrence of from, left to right without overlaps, by
    // to; nothing when from is empty. The result gets an exact new buffer.
    void Replace(const char* from, const char* to);
    // The same, finding the occurrences ignoring case.
    void ReplaceNoCase(const char* from, const char* to);

    // Replaces the text with the printf-style formatting of the arguments.
    // The buffer is max(64, current buffer length) bytes, doubled until the
    // text fits the bytes offered to vsnprintf (one less than the buffer).
    // The arguments may point into this string's own text. An encoding error
    // leaves the empty text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

private:
    BufferInfo* Info() const { return GetBufferInfoOfString(m_text); }
    // Installs a new buffer and frees the old one.
    void Adopt(char* text);
    // Append where the text and its NUL do not fit the buffer (or nothing is
    // appended).
    StringPL& AppendGrowing(const char* s, uint32_t n);
    void ReplaceOccurrences(const char* from, const char* to, bool ignoringCase);

    char* m_text;
};

bool operator==(const StringPL& a, const StringPL& b);
bool operator!=(const StringPL& a, const StringPL& b);
bool operator<(const StringPL& a, const StringPL& b);
bool operator>(const StringPL& a, const StringPL& b);
bool operator<=(const StringPL& a, const StringPL& b);
bool operator>=(const StringPL& a, const StringPL& b);
bool operator==(const StringPL& a, const char* b);
bool operator!=(const StringPL& a, const char* b);
bool operator<(const StringPL& a, const char* b);
bool operator>(const StringPL& a, const char* b);
bool operator<=(const StringPL& a, const char* b);
bool operator>=(const StringPL& a, const char* b);
bool operator==(const char* a, const StringPL& b);
bool operator!=(const char* a, const StringPL& b);
bool operator<(const char* a, const StringPL& b);
bool operator>(const char* a, const StringPL& b);
bool operator<=(const char* a, const StringPL& b);
bool operator>=(const char* a, const StringPL& b);

// The decimal text of a value; the long types have their own overloads, so
// that a 64-bit value is neither ambiguous nor cut.
StringPL FormatToStringPL(uint32_t value);
StringPL FormatToStringPL(int32_t value);
StringPL FormatToStringPL(unsigned long value);
StringPL FormatToStringPL(long value);
StringPL FormatToStringPL(unsigned long long value);
StringPL FormatToStringPL(long long value);
