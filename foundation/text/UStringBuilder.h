// UStringBuilder<E>: a UTextReceiver collecting the text it receives in one
// growing buffer; TakeResult hands the text over as an AutoUString. Growth:
// appending k units to n in a buffer of c units, when n + k > c, moves to a
// new buffer of max(n + k, 2c) units. Belongs to one thread at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/text/AutoUString.h"
#include "foundation/containers/SizedAutoArray.h"
#include "foundation/text/UTextReceiver.h"

template <typename E>
class UStringBuilder : public UTextReceiver<E> {
public:
    using Unit = typename E::Unit;

    explicit UStringBuilder(uint32_t initialCapacity = 0) : m_initialCapacity(initialCapacity) {}
    UStringBuilder(const UStringBuilder&) = delete;
    UStringBuilder& operator=(const UStringBuilder&) = delete;

    void SetInitialCapacity(uint32_t units) { m_initialCapacity = units; }
    uint32_t InitialCapacity() const { return m_initialCapacity; }

    // Frees the buffer, then reserves the initial capacity (nothing for 0).
    void Start(const E&) override {
        m_buffer = SizedAutoArray<Unit>();
        m_used = 0;
        Reserve(m_initialCapacity);
    }
    // Appends the units; throws std::bad_alloc when the buffer cannot grow.
    void Receive(ConstArrayOf<Unit> text) override {
        const uint32_t k = text.Length();
        if (k == 0) return;
        if (k > Capacity() - m_used) Grow(static_cast<uint64_t>(m_used) + k);
        std::memcpy(m_buffer.Begin() + m_used, text.begin, k * sizeof(Unit));
        m_used += k;
    }
    void ReceiveEnd() override {}

    // Makes room for units in all; nothing when the buffer holds as many.
    void Reserve(uint32_t units) {
        if (units <= Capacity()) return;
        Reallocate(units);
    }

    // Appends a 0 unit and hands the text over as {begin, end - 1}; the
    // builder is left without a buffer.
    AutoUString<E> TakeResult() {
        const Unit zero = 0;
        Receive(ConstArrayOf<Unit>{&zero, &zero + 1});
        const uint32_t length = m_used - 1;
        m_used = 0;
        Unit* owned = m_buffer.Release();
        return AutoUString<E>(owned, owned + length);
    }

    uint32_t Capacity() const { return m_buffer.Length(); }
    uint32_t Length() const { return m_used; }
    ConstArrayOf<Unit> Units() const { return ConstArrayOf<Unit>{m_buffer.Begin(), m_buffer.Begin() + m_used}; }

private:
    void Grow(uint64_t needed) {
        const uint64_t doubled = 2 * static_cast<uint64_t>(Capacity());
        const uint64_t size = std::max(needed, doubled);
        if (needed > UINT32_MAX) throw std::bad_alloc();
        Reallocate(static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)));
    }
    void Reallocate(uint32_t units) {
        SizedAutoArray<Unit> bigger = CreateArray<Unit>(units);
        if (m_used) std::memcpy(bigger.Begin(), m_buffer.Begin(), m_used * sizeof(Unit));
        m_buffer = std::move(bigger);
    }

    uint32_t m_initialCapacity;
    SizedAutoArray<Unit> m_buffer;
    uint32_t m_used = 0;
};
