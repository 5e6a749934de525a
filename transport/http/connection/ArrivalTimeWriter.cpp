#include "transport/http/connection/ArrivalTimeWriter.h"

#include "foundation/bytes/ByteOrder.h"

void ArrivalTimeWriter::Start() {
    m_total = 0;
    m_downstream->Start();
    const byte startByte = 0;
    m_downstream->Receive(ConstData(&startByte, 1));
}

void ArrivalTimeWriter::ReceiveArrivalTime(uint64_t, uint64_t count, TimeInterval elapsed) {
    byte record[cRecordLength];
    const uint32_t count32 = static_cast<uint32_t>(count);
    const uint32_t microseconds32 = static_cast<uint32_t>(elapsed.Microseconds());
    Data rest = Data(record, cRecordLength) << BigEndian<4>(count32);
    rest << BigEndian<4>(microseconds32);
    m_downstream->Receive(ConstData(record, cRecordLength));
    m_total += count;
}

void ArrivalTimeWriter::ReceiveEnd() { m_downstream->ReceiveEnd(); }
