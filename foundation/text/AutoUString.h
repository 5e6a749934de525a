// AutoUString<E>: an owned text {begin, end} whose buffer holds end - begin
// units followed by one 0 unit; the null text (no buffer) is {null, null}.
// Moving hands the buffer on and leaves the source null; it is not copied.
// MakeUString copies a range into a new one. An owned text belongs to one
// thread at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/containers/SizedAutoArray.h"
#include "foundation/text/UStringRef.h"

template <typename E>
class AutoUString {
public:
    using Unit = typename E::Unit;

    AutoUString() = default;
    // Takes over a buffer of (end - begin) + 1 units whose last unit is 0.
    AutoUString(Unit* begin, Unit* end) : m_begin(begin), m_end(end) {}
    AutoUString(AutoUString&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)), m_end(std::exchange(other.m_end, nullptr)) {}
    AutoUString& operator=(AutoUString&& other) noexcept {
        if (this == &other) return *this;
        delete[] m_begin;
        m_begin = std::exchange(other.m_begin, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        return *this;
    }
    AutoUString(const AutoUString&) = delete;
    AutoUString& operator=(const AutoUString&) = delete;
    ~AutoUString() { delete[] m_begin; }

    Unit* Begin() const { return m_begin; }
    Unit* End() const { return m_end; }
    uint32_t Length() const { return static_cast<uint32_t>(m_end - m_begin); }
    bool IsNull() const { return m_begin == nullptr; }
    // {begin, end, begin != null}: an owned buffer always ends in 0.
    UStringRef<E> Ref() const { return UStringRef<E>{m_begin, m_end, m_begin != nullptr}; }

    // Gives the buffer up without freeing it; the text becomes null.
    Unit* Release() {
        m_end = nullptr;
        return std::exchange(m_begin, nullptr);
    }

private:
    Unit* m_begin = nullptr;
    Unit* m_end = nullptr;
};

// An empty range gives the null text; otherwise a new buffer of length + 1
// units: the units and a 0.
template <typename E>
AutoUString<E> MakeUString(const typename E::Unit* begin, const typename E::Unit* end) {
    using Unit = typename E::Unit;
    if (begin == end) return AutoUString<E>();
    const uint32_t length = static_cast<uint32_t>(end - begin);
    if (length == UINT32_MAX) throw std::bad_alloc();
    SizedAutoArray<Unit> buffer = CreateArray<Unit>(length + 1);
    std::memcpy(buffer.Begin(), begin, length * sizeof(Unit));
    buffer.Begin()[length] = 0;
    Unit* owned = buffer.Release();
    return AutoUString<E>(owned, owned + length);
}

template <typename E>
AutoUString<E> MakeUString(UStringRef<E> text) {
    return MakeUString<E>(text.begin, text.end);
}

template <typename E>
UStringRef<E> EncodingCastOf(EncodingCastTo<UStringRef<E>>, const AutoUString<E>& text) {
    return text.Ref();
}
inline std::string EncodingCastOf(EncodingCastTo<std::string>, const AutoUString<Local8Bit>& text) {
    return EncodingCastOf(EncodingCastTo<std::string>{}, text.Ref());
}
