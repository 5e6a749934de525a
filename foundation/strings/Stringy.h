// Stringy: the everyday owned text, a NUL-terminated byte string on the heap
// with its 32-bit size (bytes of the buffer, the NUL included). Copies are
// deep; each object owns its buffer alone, so one thread at a time per object.
//
// There are two empty forms, and a few operations tell them apart:
//   - no buffer (GetSize() 0): default construction, null or empty spans,
//     zero counts, assignment from any empty Stringy, and every trimming,
//     cutting or splitting operation that ends up empty;
//   - a one-byte buffer holding only the NUL (GetSize() 1): construction or
//     assignment from the text "", and copy construction from such a string.
// Length, indexing, Compare and the comparison operators, StartsWith and
// StartsWithIgnoringCase treat them alike; EqualIgnoringCase (false between
// them), CompareNoCase (the bufferless one first) and Contains("") (true only
// with a buffer) do not.
//
// Every change allocates a new buffer of exactly the needed size; build long
// texts with std::string or a Buffer instead of repeated appends.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// A length plus its NUL would not fit in 32 bits.
ZIV_EXCEPTION_CLASS(StringyLengthTooLong, DebuggableException);
// The NUL character given as the separator of a split: it ends every text.
ZIV_EXCEPTION_CLASS(StringyNulSeparator, DebuggableException);

// The bound on the stored size (length + NUL) of a string in the agent's data files.
constexpr uint32_t cMaxStoredStringLength = 1024;

class Stringy {
public:
    Stringy() : m_text(nullptr), m_size(0) {}
    // Copies a NUL-terminated text; null gives the bufferless form, "" the
    // one-byte form. Throws StringyLengthTooLong for a text of 2^32 - 1 bytes or more.
    Stringy(const char* text);  // NOLINT: implicit on purpose, texts become strings freely
    // Exactly count bytes and a NUL; 0 gives the bufferless form.
    // Throws StringyLengthTooLong for count 0xFFFFFFFF.
    Stringy(const char* bytes, uint32_t count);
    Stringy(const unsigned char* bytes, uint32_t count);
    // The bytes of the span and a NUL; an empty span gives the bufferless form.
    // Throws StringyLengthTooLong for a span of 0xFFFFFFFF bytes.
    explicit Stringy(const ConstData& bytes);
    // The decimal text of a number, "-" first for a negative one.
    explicit Stringy(int value);
    explicit Stringy(unsigned value);
    explicit Stringy(long value);
    explicit Stringy(unsigned long value);
    explicit Stringy(long long value);
    explicit Stringy(unsigned long long value);
    // Copies the other's buffer byte for byte (a one-byte "" stays one byte).
    Stringy(const Stringy& other);
    // Takes the other's buffer as it is; the other is left bufferless.
    Stringy(Stringy&& other) noexcept : m_text(other.m_text), m_size(other.m_size) {
        other.m_text = nullptr;
        other.m_size = 0;
    }
    ~Stringy() { delete[] m_text; }

    // Nothing happens for the string's own buffer; else copies (null gives
    // the bufferless form, "" the one-byte form). A text inside the string's
    // own buffer is copied before the old buffer goes.
    Stringy& operator=(const char* text);
    // Nothing happens on self-assignment; an other whose size is below 2
    // (either empty form) gives the bufferless form.
    Stringy& operator=(const Stringy& other);
    // The same rule as the copy; the other is left bufferless.
    Stringy& operator=(Stringy&& other) noexcept;

    // Appending leaves the string unchanged when there is nothing to append
    // (an empty Stringy of either form, null or "", the NUL character, an
    // empty span). Appending to itself works. Each throws
    // StringyLengthTooLong when the new length plus the NUL would pass 32 bits.
    Stringy& operator+=(const Stringy& other);
    Stringy& operator+=(const char* text);
    Stringy& operator+=(char c);
    Stringy& operator+=(const ConstData& bytes);

    // Bytes of the buffer including the NUL: 0 without a buffer, else length + 1.
    uint32_t GetSize() const { return m_size; }
    // size - 1, or 0 without a buffer.
    uint32_t GetLength() const { return m_size ? m_size - 1 : 0; }
    bool IsEmpty() const { return m_size < 2; }
    // The text; "" for the bufferless form, never null.
    const char* CString() const { return m_text ? m_text : ""; }
    operator const char*() const { return CString(); }  // NOLINT: texts are passed as const char* everywhere
    // The bytes of the text without the NUL (an empty span for either empty form).
    ConstData AsConstData() const { return ConstData(m_text, GetLength()); }

    // The byte at i; 0 without a buffer or for i at or past the stored size.
    char operator[](uint32_t i) const { return i < m_size ? m_text[i] : 0; }

    // count bytes from start, cut at the end of the text. Negative start or
    // count read as 0; a start past the length or a zero count gives the
    // bufferless empty string.
    Stringy Mid(int32_t start, int32_t count) const;
    // Mid(start, length - start).
    Stringy Mid(int32_t start) const;
    // The first or last n bytes, n clamped to 0 and to the length.
    Stringy Left(int32_t n) const;
    Stringy Right(int32_t n) const;

    // Index of the first or last occurrence among the text's bytes (the NUL
    // terminator is not searched); -1 when absent or empty.
    int32_t Find(char c) const;
    int32_t FindFromRight(char c) const;
    // The text after the last separator with white space stripped at both
    // ends; the bufferless empty string when the separator does not occur.
    Stringy SubstringAfterLastSeparator(char separator) const;
    // An empty needle occurs in every text with a buffer, a null needle in
    // every string; a string without a buffer contains only the null needle.
    bool Contains(const char* needle) const;

    // 0 when both are empty (either form), -1 when only this one is, 1 when
    // only the other is, else the unsigned byte order of the texts (a proper
    // prefix first); only the sign of a non-zero result means anything.
    int32_t Compare(const Stringy& other) const;
    // Compares the stored buffers, NUL included, with ASCII letters folded to
    // upper case (so '_' sorts after the letters); 0 when neither has a
    // buffer, -1 when only this one has none, 1 when only the other has none.
    int32_t CompareNoCase(const Stringy& other) const;
    // ASCII case-insensitive equality of the stored buffers, NUL included: a
    // bufferless string and a one-byte "" are not equal under this test.
    bool EqualIgnoringCase(const Stringy& other) const;
    // True for a null or empty prefix; false for a prefix longer than the text.
    bool StartsWith(const char* prefix) const;
    // The same with ASCII case folding; an empty prefix of any form is a prefix.
    bool StartsWithIgnoringCase(const Stringy& prefix) const;
    bool StartsWithIgnoringCase(const char* prefix) const;

    // White space here is exactly space, tab, LF and CR.
    // Removes leading white space; all white space gives the bufferless form;
    // a text without leading white space is left as it is.
    void TrimLeft();
    // Removes white space at both ends; all white space and the one-byte ""
    // give the bufferless form.
    void StripLeadingAndTrailingWhite();
    // Replaces every occurrence among the text's bytes; returns how many.
    uint32_t Replace(char from, char to);
    // Map each byte through the C library's toupper / tolower.
    void MakeUpper();
    void MakeLower();

    // Cuts text at every separator and appends the pieces to out (existing
    // items stay): a leading separator gives an empty first item, two in a
    // row an empty item, a trailing one an empty last item. Stops after
    // maxCount items. Each item is stripped of white space when strip is set.
    // Returns the number of items appended; 0 at once for maxCount 0 or a
    // null or empty text. Throws StringyNulSeparator for the NUL separator,
    // appending nothing.
    static uint32_t SplitSeparatedStringsIntoArray(const char* text, char separator, std::vector<Stringy>& out,
                                                   uint32_t maxCount, bool strip);

private:
    // Takes ownership of a buffer of size bytes (0 with a null buffer).
    void Adopt(char* text, uint32_t size);
    void Append(const char* bytes, uint32_t count);
    void FromNumeral(ConstData digits);

    char* m_text;
    uint32_t m_size;
};

Stringy operator+(const Stringy& left, const Stringy& right);
Stringy operator+(const Stringy& left, char right);

// Compare against 0; a null const char* is the empty string.
bool operator==(const Stringy& a, const Stringy& b);
bool operator!=(const Stringy& a, const Stringy& b);
bool operator<(const Stringy& a, const Stringy& b);
bool operator>(const Stringy& a, const Stringy& b);
bool operator<=(const Stringy& a, const Stringy& b);
bool operator>=(const Stringy& a, const Stringy& b);
bool operator==(const Stringy& a, const char* b);
bool operator!=(const Stringy& a, const char* b);
bool operator<(const Stringy& a, const char* b);
bool operator>(const Stringy& a, const char* b);
bool operator<=(const Stringy& a, const char* b);
bool operator>=(const Stringy& a, const char* b);
bool operator==(const char* a, const Stringy& b);
bool operator!=(const char* a, const Stringy& b);
bool operator<(const char* a, const Stringy& b);
bool operator>(const char* a, const Stringy& b);
bool operator<=(const char* a, const Stringy& b);
bool operator>=(const char* a, const Stringy& b);
