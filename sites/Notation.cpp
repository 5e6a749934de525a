#include "sites/Notation.h"

#include <algorithm>

#include "foundation/bytes/ByteOrder.h"

namespace {

template <unsigned W, typename T>
T Get(const byte* at) {
    T value{};
    ConstData(at, W) >> BigEndian<W>(value);
    return value;
}

template <unsigned W, typename T>
void Put(byte* at, T value) {
    Data(at, W) << BigEndian<W>(value);
}

// Whole seconds, truncated toward zero, kept to the low 32 bits.
uint32_t Seconds(Instant date) { return static_cast<uint32_t>(date.WholeSeconds()); }
Instant FromSeconds(uint32_t seconds) {
    return Instant(static_cast<int64_t>(seconds) * TimeInterval::cMicrosecondsPerSecond);
}

constexpr uint32_t cBlock = 48;

// The action-state block, field by field at its offsets in the block; the
// two 6-byte gaps after the current script line and the stop line stay 0.
void PutInstant(byte* at, Instant value) { Put<8>(at, static_cast<uint64_t>(value.Microseconds())); }
Instant GetInstant(const byte* at) { return Instant(static_cast<int64_t>(Get<8, uint64_t>(at))); }

void PackActionState(const NotationActionState& state, byte* a) {
    Put<2>(a + 0, state.flagWord);
    Put<1>(a + 2, state.stateCode);
    Put<1>(a + 3, state.uiErrorCode);
    Put<2>(a + 4, state.tryCount);
    Put<2>(a + 6, state.runCount);
    Put<2>(a + 8, state.currentLine);
    std::fill(a + 10, a + 16, byte{0});
    PutInstant(a + 16, state.tryStart);
    Put<2>(a + 24, state.stopLine);
    std::fill(a + 26, a + 32, byte{0});
    PutInstant(a + 32, state.lastStateChange);
    PutInstant(a + 40, state.distributionStart);
    PutInstant(a + 48, state.runAt);
}

NotationActionState UnpackActionState(const byte* a) {
    NotationActionState state;
    state.flagWord = Get<2, uint16_t>(a + 0);
    state.stateCode = Get<1, uint8_t>(a + 2);
    state.uiErrorCode = Get<1, uint8_t>(a + 3);
    state.tryCount = Get<2, uint16_t>(a + 4);
    state.runCount = Get<2, uint16_t>(a + 6);
    state.currentLine = Get<2, uint16_t>(a + 8);
    state.tryStart = GetInstant(a + 16);
    state.stopLine = Get<2, uint16_t>(a + 24);
    state.lastStateChange = GetInstant(a + 32);
    state.distributionStart = GetInstant(a + 40);
    state.runAt = GetInstant(a + 48);
    return state;
}

}  // namespace

Notation::Notation() : m_dateChanged(Instant::Now()) {}

Notation::Notation(const unsigned long long& id, const PersistentMessageLocationData& data)
    : m_id(id), m_dateChanged(Instant::Now()), m_location(data) {}

void Notation::SetRelevant(bool value) {
    if (value) {
        m_action.flagWord = static_cast<uint16_t>((m_action.flagWord | 0x1) & ~0x800 & ~0x200);
        if (m_action.stateCode != 8)
            m_action.stateCode = 0;
        m_action.runCount = 0;
        m_action.distributionStart = Instant();
        m_action.runAt = Instant();
        m_location.flags |= cRelevant | cEverRelevant;
        m_location.flags &= ~cUserRead;
        m_dateTrue = Instant::Now();
    } else {
        m_location.flags &= ~cRelevant;
        m_dateFalse = Instant::Now();
    }
}

void Notation::SetInTrash(bool value) {
    SetFlag(cInTrash, value);
    m_dateFalse = value ? Instant::Now() : Instant();
}

void Notation::Pack(NotationBuffer& buffer) const {
    buffer.fill(0);
    byte* b = buffer.data();
    Put<4>(b + 0, m_location.flags);
    Put<4>(b + 4, m_location.rangeStart);
    Put<4>(b + 8, m_location.rangeEnd);
    Put<4>(b + 12, m_location.parentOffset);
    Put<8>(b + 16, m_id);
    Put<4>(b + 24, Seconds(m_dateTrue));
    Put<4>(b + 28, Seconds(m_dateFalse));
    Put<4>(b + 32, Seconds(m_dateChanged));
    Put<4>(b + 36, Seconds(m_dateAnalyzed));
    Put<4>(b + 40, m_reportSequence);
    PackActionState(m_action, b + cBlock);
}

void Notation::Transfer(const NotationBuffer& buffer) {
    const byte* b = buffer.data();
    m_location.flags = Get<4, uint32_t>(b + 0);
    m_dateTrue = FromSeconds(Get<4, uint32_t>(b + 24));
    m_dateFalse = FromSeconds(Get<4, uint32_t>(b + 28));
    m_dateChanged = FromSeconds(Get<4, uint32_t>(b + 32));
    m_dateAnalyzed = FromSeconds(Get<4, uint32_t>(b + 36));
    m_reportSequence = Get<4, uint32_t>(b + 40);
    m_action = UnpackActionState(b + cBlock);
}

void Notation::Unpack(const NotationBuffer& buffer) {
    const byte* b = buffer.data();
    PersistentMessageLocationData location{Get<4, uint32_t>(b + 0), Get<4, uint32_t>(b + 4),
                                           Get<4, uint32_t>(b + 8), Get<4, uint32_t>(b + 12)};
    if (location.rangeStart >= location.rangeEnd)
        throw InvalidNotation();
    Transfer(buffer);
    m_location = location;
    m_id = Get<8, uint64_t>(b + 16);
}

void ValidateNotationBuffer(const NotationBuffer& buffer, uint32_t index, uint32_t limit) {
    const byte* b = buffer.data();
    uint32_t start = Get<4, uint32_t>(b + 4);
    uint32_t end = Get<4, uint32_t>(b + 8);
    uint32_t parent = Get<4, uint32_t>(b + 12);
    if (index >= limit || parent > index || start > end)
        throw NotationBufferError();
}

uint32_t Notation::StoredRecordSize(NotationBufferType type) {
    switch (type) {
    case cType0:
    case cType1:
    case cType2:
        return 80;
    case cType3:
        return 96;
    default:
        return cNotationBufferSize;
    }
}

NotationBuffer Notation::ConvertRecord(ConstData record, NotationBufferType type) {
    NotationBuffer out{};
    const uint32_t size = StoredRecordSize(type);
    if (record.Length() < size)
        throw NotationBufferError();
    const byte* in = record.Start();
    if (size == cNotationBufferSize) {
        std::copy(in, in + size, out.begin());
        return out;
    }
    byte* o = out.data();
    byte* a = o + cBlock;
    uint32_t flags = type == cType0 ? in[0] : Get<4, uint32_t>(in + 0);
    std::copy(in + 4, in + 16, o + 4);  // range start, range end, parent offset
    switch (type) {
    case cType0:
        Put<8>(o + 16, static_cast<uint64_t>(Get<4, uint32_t>(in + 20)));
        break;
    case cType1:
        Put<8>(o + 16, static_cast<uint64_t>(Get<4, uint32_t>(in + 16)));
        break;
    default:
        std::copy(in + 16, in + 24, o + 16);
        break;
    }
    const byte* dates = in + (type == cType1 ? 20 : 24);
    std::copy(dates, dates + 16, o + 24);
    if (type == cType3) {
        std::copy(in + 40, in + 42, a + 0);    // flag word
        a[2] = in[42];                         // state code
        a[3] = in[43];                         // UI error code
        std::copy(in + 44, in + 50, a + 4);    // try and run counters, current script line
        std::copy(in + 56, in + 64, a + 16);   // try start
        std::copy(in + 64, in + 66, a + 24);   // stop line
        std::copy(in + 72, in + 96, a + 32);   // last state change, distribution start, run-at time
    } else {
        Put<2>(a + 0, static_cast<uint16_t>(in[40]));
        a[2] = in[41];
        std::copy(in + 42, in + 48, a + 4);
        std::copy(in + 48, in + 56, a + 16);   // try start
        std::copy(in + 56, in + 58, a + 24);   // stop line
        std::copy(in + 64, in + 80, a + 32);   // last state change, distribution start
    }
    // The older layouts did not record EverRelevant.
    if (Get<4, uint32_t>(o + 24) != 0 || (flags & cRelevant))
        flags |= cEverRelevant;
    Put<4>(o + 0, flags);
    return out;
}
