// SharedUString<E>: a text whose buffer all copies own together through a
// SharingLink ring; the last holder to go frees it. Copying copies the two
// pointers and joins the copy to the source's ring. An AutoUString's buffer
// can be handed over, the new shared text being its only holder. The holders
// of one buffer belong to one thread at a time (the ring is not guarded).
#pragma once

#include <utility>

#include "foundation/text/AutoUString.h"
#include "foundation/strings/SharingLink.h"

template <typename E>
class SharedUString {
public:
    using Unit = typename E::Unit;

    SharedUString() = default;
    // Takes the buffer over; text is left null.
    explicit SharedUString(AutoUString<E>&& text) : m_end(text.End()) { m_begin = text.Release(); }
    SharedUString(const SharedUString& other) = default;  // joins other's ring
    // Takes other's place among the holders; other is left null.
    SharedUString(SharedUString&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)),
          m_end(std::exchange(other.m_end, nullptr)),
          m_link(std::move(other.m_link)) {}
    SharedUString& operator=(SharedUString&& other) noexcept {
        if (this == &other) return *this;
        Leave();
        m_begin = std::exchange(other.m_begin, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_link = std::move(other.m_link);
        return *this;
    }
    SharedUString& operator=(const SharedUString& other) {
        if (this == &other) return *this;
        Leave();
        m_begin = other.m_begin;
        m_end = other.m_end;
        m_link = other.m_link;
        return *this;
    }
    ~SharedUString() { Leave(); }

    const Unit* Begin() const { return m_begin; }
    const Unit* End() const { return m_end; }
    uint32_t Length() const { return static_cast<uint32_t>(m_end - m_begin); }
    UStringRef<E> Ref() const { return UStringRef<E>{m_begin, m_end, m_begin != nullptr}; }

private:
    // Frees the buffer when this holder is the last one, then forgets it.
    void Leave() {
        if (m_link.IsAlone()) delete[] m_begin;
        m_begin = nullptr;
        m_end = nullptr;
    }

    const Unit* m_begin = nullptr;
    const Unit* m_end = nullptr;
    SharingLink m_link;
};

// Unit by unit, a proper prefix first: the strict weak order that lets
// shared texts key standard maps. The null text equals the empty one.
template <typename E>
bool operator<(const SharedUString<E>& a, const SharedUString<E>& b) {
    return CompareUnits(a.Ref(), b.Ref()) < 0;
}

template <typename E>
UStringRef<E> EncodingCastOf(EncodingCastTo<UStringRef<E>>, const SharedUString<E>& text) {
    return text.Ref();
}
