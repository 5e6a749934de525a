#include "transport/http/connection/TlsClientSession.h"

#include <arpa/inet.h>
#include <openssl/x509v3.h>

TlsClientSession::~TlsClientSession() {
    if (m_session) SSL_free(m_session);
    if (m_context) SSL_CTX_free(m_context);
}

bool TlsClientSession::CreateContext(const char* caFile) {
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr) != 1) return false;
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context) return false;
    // Older protocol versions have known attacks; the relays speak 1.2 or later.
    if (SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION) != 1) return false;
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    // Servers that close without the closing alert end a body read to the
    // close like a plain socket; a body with a length is checked by count.
    SSL_CTX_set_options(m_context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (caFile && *caFile) return SSL_CTX_load_verify_locations(m_context, caFile, nullptr) == 1;
    return SSL_CTX_set_default_verify_paths(m_context) == 1;
}

bool TlsClientSession::CreateSession(int socket, const char* host) {
    m_session = SSL_new(m_context);
    if (!m_session) return false;
    if (SSL_set_fd(m_session, socket) != 1) return false;
    X509_VERIFY_PARAM* parameters = SSL_get0_param(m_session);
    in_addr address{};
    if (inet_pton(AF_INET, host, &address) == 1) return X509_VERIFY_PARAM_set1_ip_asc(parameters, host) == 1;
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(parameters, host, 0) != 1) return false;
    return SSL_set_tlsext_host_name(m_session, host) == 1;
}

bool TlsClientSession::Handshake() {
    if (SSL_connect(m_session) != 1) return false;
    return SSL_get_verify_result(m_session) == X509_V_OK;
}

void TlsClientSession::Shutdown() {
    if (m_session) SSL_shutdown(m_session);
}
