// ArrivalTimeWriter: writes arrival-time reports as the back-channel byte
// stream: one 0x00 at the start, then per report an 8-byte record of the
// count and the elapsed microseconds, both big-endian u32 (low 32 bits; the
// offset is not written). Each record goes to the downstream receiver in one
// Receive, so a receiver that keeps whole receives keeps whole records. Used
// by the thread that reads the response.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "transport/http/connection/ArrivalTimeReceiver.h"

class ArrivalTimeWriter : public ArrivalTimeReceiver {
public:
    static constexpr uint32_t cRecordLength = 8;

    explicit ArrivalTimeWriter(DataReceiver& downstream) : m_downstream(&downstream) {}

    // Total 0; starts the downstream and sends it the byte 0x00.
    void Start() override;
    // One record; adds the count to Total(). Throws what the downstream throws.
    void ReceiveArrivalTime(uint64_t offset, uint64_t count, TimeInterval elapsed) override;
    void ReceiveEnd() override;

    uint64_t Total() const { return m_total; }

private:
    DataReceiver* m_downstream;
    uint64_t m_total = 0;
};
