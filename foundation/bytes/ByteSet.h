// ByteSet: a set of byte values 0 to 255, a plain value of eight 32-bit words
// (byte b is bit b mod 32, from the least significant bit, of word b / 32).
// Copied by value; a set that is not changed may be read by any thread. The
// named sets (ByteSet::All, ByteSet::None and the classes in
// foundation/Ascii.h) are built once on first use and never changed.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

class ByteSet {
public:
    static constexpr uint32_t cWordCount = 8;

    // The empty set.
    constexpr ByteSet() : m_words{} {}
    // The set of the bytes of members.
    explicit ByteSet(ConstData members) : m_words{} { Add(members); }

    // The set of the bytes first to last, both included (empty when first > last).
    static constexpr ByteSet Range(byte first, byte last) {
        ByteSet set;
        set.AddRange(first, last);
        return set;
    }

    static const ByteSet& All();
    static const ByteSet& None();

    constexpr bool Contains(byte b) const { return (m_words[b >> 5] >> (b & 31)) & 1u; }
    constexpr bool operator[](byte b) const { return Contains(b); }
    // True when every byte of data is a member; true for an empty span.
    bool ContainsAll(ConstData data) const;

    constexpr ByteSet& Add(byte b) {
        m_words[b >> 5] |= 1u << (b & 31);
        return *this;
    }
    ByteSet& Add(ConstData members);
    constexpr ByteSet& AddRange(byte first, byte last) {
        for (uint32_t b = first; b <= last; ++b) Add(static_cast<byte>(b));
        return *this;
    }
    constexpr ByteSet& Remove(byte b) {
        m_words[b >> 5] &= ~(1u << (b & 31));
        return *this;
    }

    constexpr ByteSet& AddAll() {
        for (uint32_t& w : m_words) w = ~0u;
        return *this;
    }
    constexpr ByteSet& RemoveAll() {
        for (uint32_t& w : m_words) w = 0;
        return *this;
    }
    // Inverts every bit.
    constexpr ByteSet& ChangeAll() {
        for (uint32_t& w : m_words) w = ~w;
        return *this;
    }
    // This set becomes the members of other that were not members of this set.
    constexpr ByteSet& Complement(const ByteSet& other) {
        for (uint32_t i = 0; i < cWordCount; ++i) m_words[i] = other.m_words[i] & ~m_words[i];
        return *this;
    }

    constexpr ByteSet& operator&=(const ByteSet& other) {
        for (uint32_t i = 0; i < cWordCount; ++i) m_words[i] &= other.m_words[i];
        return *this;
    }
    constexpr ByteSet& operator|=(const ByteSet& other) {
        for (uint32_t i = 0; i < cWordCount; ++i) m_words[i] |= other.m_words[i];
        return *this;
    }
    constexpr ByteSet& operator^=(const ByteSet& other) {
        for (uint32_t i = 0; i < cWordCount; ++i) m_words[i] ^= other.m_words[i];
        return *this;
    }
    // Removes the members of other.
    constexpr ByteSet& operator-=(const ByteSet& other) {
        for (uint32_t i = 0; i < cWordCount; ++i) m_words[i] &= ~other.m_words[i];
        return *this;
    }

    constexpr ByteSet operator&(const ByteSet& other) const { return ByteSet(*this) &= other; }
    constexpr ByteSet operator|(const ByteSet& other) const { return ByteSet(*this) |= other; }
    constexpr ByteSet operator^(const ByteSet& other) const { return ByteSet(*this) ^= other; }
    constexpr ByteSet operator-(const ByteSet& other) const { return ByteSet(*this) -= other; }
    constexpr ByteSet operator~() const { return ByteSet(*this).ChangeAll(); }

    // The same members.
    constexpr bool operator==(const ByteSet& other) const {
        for (uint32_t i = 0; i < cWordCount; ++i)
            if (m_words[i] != other.m_words[i]) return false;
        return true;
    }
    // Every member of this set is a member of other.
    constexpr bool operator<=(const ByteSet& other) const {
        for (uint32_t i = 0; i < cWordCount; ++i)
            if ((m_words[i] & ~other.m_words[i]) != 0) return false;
        return true;
    }

    // The word of bytes 32 * index to 32 * index + 31.
    constexpr uint32_t Word(uint32_t index) const { return m_words[index]; }
    // Count of members.
    uint32_t Count() const;

private:
    uint32_t m_words[cWordCount];
};
