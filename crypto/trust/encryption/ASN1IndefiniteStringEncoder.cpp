/*
 * Buffers incoming bytes and sends them on in framed pieces, so the total length need not be known
 * when the header goes out. Start opens the frame, Receive flushes the buffer whenever it fills,
 * and ReceiveEnd flushes the rest before the closing bytes.
 */
#include "crypto/trust/encryption/ASN1IndefiniteStringEncoder.h"

#include <algorithm>
#include <cstring>

namespace {

void Put(DataReceiver& output, std::initializer_list<byte> bytes) {
    output.Receive(ConstData(bytes.begin(), static_cast<uint32_t>(bytes.size())));
}

}  // namespace

void ASN1IndefiniteStringEncoder::Start() {
    m_used = 0;
    m_output->Start();
    Put(*m_output, {0xA0});
    Put(*m_output, {0x80});
}

void ASN1IndefiniteStringEncoder::Receive(ConstData data) {
    while (data.Length() > 0) {
        // With 1000 bytes held, an input of 100 gives 24 to complete the piece and leaves 76 for
        // the next.
        const uint32_t count = std::min(cPieceSize - m_used, data.Length());
        std::memcpy(m_storage + m_used, data.Start(), count);
        m_used += count;
        data = data.From(count);
        if (m_used == cPieceSize) Flush();
    }
}

void ASN1IndefiniteStringEncoder::Flush() {
    if (m_used == 0) return;
    const uint32_t n = m_used;
    Put(*m_output, {0x04});
    // The length takes the shortest form: 100 is 64, 200 is 81 C8 and 1024 is 82 04 00 in hex.
    if (n <= 127) {
        Put(*m_output, {static_cast<byte>(n)});
    } else if (n <= 0xFF) {
        Put(*m_output, {0x81, static_cast<byte>(n)});
    } else {
        Put(*m_output, {0x82, static_cast<byte>(n >> 8), static_cast<byte>(n & 0xFF)});  // n is at most 1024
    }
    m_output->Receive(ConstData(m_storage, n));
    m_used = 0;
}

void ASN1IndefiniteStringEncoder::ReceiveEnd() {
    Flush();
    Put(*m_output, {0x00, 0x00});
    m_output->ReceiveEnd();
}
