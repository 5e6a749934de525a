#include "transport/http/connection/SocketReaderWriter.h"

#include <sys/socket.h>

#include <cstring>

SocketReaderWriter::SocketReaderWriter()
    : m_started(TimeMark::Now()), m_area(*this), m_writer(m_area) {
    m_writer.Start();
}

void SocketReaderWriter::PendingArea::Receive(ConstData data) {
    uint32_t length = data.Length();
    if (length > cPendingCapacity - m_owner.m_pendingLength) return;
    std::memcpy(m_owner.m_pending + m_owner.m_pendingLength, data.Start(), length);
    m_owner.m_pendingLength += length;
}

int SocketReaderWriter::Read(bool tls, int socket, char* buffer, int size, bool report) {
    int result;
    if (tls) {
        result = SSL_read(m_session, buffer, size - 1);
        // A session closed by the peer, cleanly or not, reads as 0 like a socket.
        if (result <= 0) {
            int error = SSL_get_error(m_session, result);
            result = error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
    } else {
        result = static_cast<int>(recv(socket, buffer, static_cast<size_t>(size), 0));
    }
    if (result == -1) return -1;
    m_received += static_cast<uint64_t>(result);
    if (report) {
        m_writer.ReceiveArrivalTime(m_reported, m_received - m_reported, TimeMark::Now() - m_started);
        SendPending(tls, socket);
        m_reported = m_received;
    }
    return result;
}

void SocketReaderWriter::SendPending(bool tls, int socket) {
    if (m_pendingLength == 0) return;
    int sent = Write(tls, socket, reinterpret_cast<const char*>(m_pending), static_cast<int>(m_pendingLength));
    if (sent <= 0) return;
    std::memmove(m_pending, m_pending + sent, m_pendingLength - static_cast<uint32_t>(sent));
    m_pendingLength -= static_cast<uint32_t>(sent);
}

int SocketReaderWriter::Write(bool tls, int socket, const char* data, int length) {
    if (tls) return SSL_write(m_session, data, length);
    return static_cast<int>(send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL));
}
