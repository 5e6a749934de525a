// SocketReaderWriter: reads and writes one exchange's connection, plain TCP
// or a TLS session alike, and, when asked per read, follows each read with an
// arrival-time record sent back to the server on the same connection (the
// back channel a response asks for with "x-ziv-sendbackchannel:"). Records
// wait in a 1024-byte pending area until a send takes them; when the area is
// full a new record is dropped whole, so the server never sees a record cut
// and every later record stays aligned. One reader per exchange, used by the
// thread that runs the exchange.
#pragma once

#include <openssl/ssl.h>

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "foundation/time/TimeMark.h"
#include "transport/http/connection/ArrivalTimeWriter.h"

class SocketReaderWriter {
public:
    static constexpr uint32_t cPendingCapacity = 1024;

    // Counters 0, the clock (the process's, TimeMark::Now) started, the
    // start byte 0x00 pending.
    SocketReaderWriter();
    SocketReaderWriter(const SocketReaderWriter&) = delete;
    SocketReaderWriter& operator=(const SocketReaderWriter&) = delete;

    // Set by the exchange after its handshake; used when TLS is on.
    void SetSession(SSL* session) { m_session = session; }

    // Reads at most size bytes (size-1 over TLS). Returns the count, 0 when
    // the peer closed, -1 on error (nothing else changes then). With report,
    // writes a record of the bytes received since the previous record and
    // sends what is pending; a failed send keeps the bytes for the next read.
    int Read(bool tls, int socket, char* buffer, int size, bool report);
    // Writes the bytes once: the session's or the socket's result unchanged.
    int Write(bool tls, int socket, const char* data, int length);

    uint64_t Received() const { return m_received; }
    // The back-channel bytes not yet sent.
    ConstData Pending() const { return ConstData(m_pending, m_pendingLength); }
    // Counts written into records so far.
    uint64_t Reported() const { return m_writer.Total(); }

private:
    // Keeps each Receive whole or not at all.
    class PendingArea : public DataReceiver {
    public:
        explicit PendingArea(SocketReaderWriter& owner) : m_owner(owner) {}
        using DataReceiver::Receive;
        void Start() override {}
        void Receive(ConstData data) override;
        void ReceiveEnd() override {}

    private:
        SocketReaderWriter& m_owner;
    };

    void SendPending(bool tls, int socket);

    SSL* m_session = nullptr;
    uint64_t m_received = 0;
    uint64_t m_reported = 0;
    TimeMark m_started;
    byte m_pending[cPendingCapacity];
    uint32_t m_pendingLength = 0;
    PendingArea m_area;
    ArrivalTimeWriter m_writer;
};
