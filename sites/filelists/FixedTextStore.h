// FixedTextStore<N>: a text of at most N bytes held inside the object, for
// values of outside lists that have a fixed room; what does not fit is cut
// without error. Filled() tells a value that reached the room (and so may
// have been cut) from a shorter one. FixedTextStoreFiller<N> is the
// receiver that fills one: Start empties it, Receive appends what fits.
// Plain values; one thread at a time per object.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"

template <uint32_t N>
class FixedTextStore {
public:
    static constexpr uint32_t cCapacity = N;

    ConstData Value() const { return ConstData(m_bytes, m_length); }
    uint32_t Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    // The value used the whole room.
    bool Filled() const { return m_length == N; }
    void Clear() { m_length = 0; }
    void Set(ConstData text) {
        m_length = 0;
        Append(text);
    }
    // Appends as much as fits; returns the number of bytes taken.
    uint32_t Append(ConstData text) {
        const uint32_t room = N - m_length;
        const uint32_t take = text.Length() < room ? text.Length() : room;
        if (take) std::memcpy(m_bytes + m_length, text.Start(), take);
        m_length += take;
        return take;
    }

private:
    byte m_bytes[N] = {};
    uint32_t m_length = 0;
};

template <uint32_t N>
class FixedTextStoreFiller : public DataReceiver {
public:
    DataReceiver& operator()(FixedTextStore<N>& target) {
        m_target = &target;
        return *this;
    }
    using DataReceiver::Receive;
    void Start() override {
        if (m_target) m_target->Clear();
    }
    void Receive(ConstData data) override {
        if (m_target) m_target->Append(data);
    }

private:
    FixedTextStore<N>* m_target = nullptr;
};
