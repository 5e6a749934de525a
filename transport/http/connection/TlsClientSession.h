// TlsClientSession: the TLS side of one HTTP exchange: a client context
// (TLS 1.2 at least, the peer verified against the CA file or, without one,
// the library's default trust locations) and the session over the
// exchange's socket, which must name the requested host in its certificate.
// Frees both when it goes. One exchange, one thread.
#pragma once

#include <openssl/ssl.h>

class TlsClientSession {
public:
    TlsClientSession() = default;
    ~TlsClientSession();
    TlsClientSession(const TlsClientSession&) = delete;
    TlsClientSession& operator=(const TlsClientSession&) = delete;

    // Makes the context; false when OpenSSL cannot. An empty or null CA file
    // means the default trust locations.
    bool CreateContext(const char* caFile);
    // Makes the session, bound to the socket and required to verify for the
    // host (a DNS name, or a dotted IPv4 address matched against the
    // certificate's addresses); false when it cannot be made.
    bool CreateSession(int socket, const char* host);
    // The handshake with full verification; false when it fails.
    bool Handshake();
    // Sends the closing alert (once the exchange is over); never fails.
    void Shutdown();

    SSL* Session() const { return m_session; }

private:
    SSL_CTX* m_context = nullptr;
    SSL* m_session = nullptr;
};
