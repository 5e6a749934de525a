// The real peers of the HTTP client tests, all on 127.0.0.1 and free ports,
// stopped when the object goes (also when a test fails):
//   HttpTestServer: tests/transport/http_test_server.py, plain or TLS, with
//     one response shape per path and a log of every request it received;
//   TinyProxy: tinyproxy with Basic authentication and one CONNECT port;
//   MakeTestCertificates: the test CA and server certificates, made by the
//     openssl command (good, wrong host name, expired, self-signed).
//   NginxServer: nginx serving a directory with Range support, its config,
//     pid file and logs in a temporary directory of its own;
//   CuttingProxy: tests/transport/cutting_proxy.py, a relay that cuts each
//     listed connection after a given number of answer bytes.
// One test thread owns each object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/PeerProcess.h"
#include "support/TestSupport.h"

namespace testsupport {

struct ServerLogEntry {
    std::string path;
    std::string request;
    uint64_t sent = 0;
    std::string backChannel;
};

class HttpTestServer {
public:
    // certificate/key: PEM files of a TLS server; empty for plain HTTP.
    // bigFile: the file served at /big.
    explicit HttpTestServer(const std::string& certificate = "", const std::string& key = "",
                            const std::string& bigFile = "");

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" (or https and the given host).
    std::string URL(const std::string& path, const std::string& host = "127.0.0.1") const;
    // Every request logged so far.
    std::vector<ServerLogEntry> Log() const;
    // Waits up to 5 s until at least count requests are logged.
    std::vector<ServerLogEntry> WaitForLog(size_t count) const;

private:
    TempDir m_dir;
    bool m_tls;
    std::unique_ptr<PeerProcess> m_process;
    int m_port = 0;
};

class TinyProxy {
public:
    // Basic authentication with user and password (none when user is
    // empty); CONNECT allowed to connectPort only (any port when 0).
    TinyProxy(const std::string& user, const std::string& password, int connectPort);
    int Port() const { return m_port; }

private:
    TempDir m_dir;
    int m_port;
    std::unique_ptr<PeerProcess> m_process;
};

class NginxServer {
public:
    // Serves the files of root (which must outlive the server).
    explicit NginxServer(const std::string& root);
    int Port() const { return m_port; }
    std::string URL(const std::string& path) const;
    // The access log so far: one line per request with its Range header.
    std::string AccessLog() const;

private:
    TempDir m_dir;
    int m_port;
    std::unique_ptr<PeerProcess> m_process;
};

class CuttingProxy {
public:
    // Relays to targetPort of 127.0.0.1; connection k passes cuts[k] bytes.
    CuttingProxy(int targetPort, const std::vector<uint64_t>& cuts);
    int Port() const { return m_port; }

private:
    std::unique_ptr<PeerProcess> m_process;
    int m_port = 0;
};

// Writes ca.pem, good.pem/key (localhost and 127.0.0.1), wronghost.pem/key,
// expired.pem/key (all signed by the CA) and selfsigned.pem/key into dir.
void MakeTestCertificates(const std::string& dir);

}  // namespace testsupport
