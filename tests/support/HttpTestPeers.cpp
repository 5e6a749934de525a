#include "support/HttpTestPeers.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/HexText.h"

namespace testsupport {

namespace {

std::string ServerScript() { return std::string(ZIV_TEST_SOURCE_DIR) + "/transport/http_test_server.py"; }

}  // namespace

HttpTestServer::HttpTestServer(const std::string& certificate, const std::string& key, const std::string& bigFile)
    : m_tls(!certificate.empty()) {
    std::vector<std::string> argv{ZIV_PYTHON, ServerScript(), "--log", m_dir / "requests.log"};
    if (m_tls) {
        argv.insert(argv.end(), {"--cert", certificate, "--key", key});
    }
    if (!bigFile.empty()) argv.insert(argv.end(), {"--big-file", bigFile});
    m_process = std::make_unique<PeerProcess>(argv, true);
    const std::string& line = m_process->FirstLine();
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("test server said: " + line);
    m_port = std::stoi(line.substr(5));
}

std::string HttpTestServer::URL(const std::string& path, const std::string& host) const {
    return std::string(m_tls ? "https://" : "http://") + host + ":" + std::to_string(m_port) + path;
}

std::vector<ServerLogEntry> HttpTestServer::Log() const {
    std::vector<ServerLogEntry> entries;
    for (const std::vector<std::string>& fields : ReadTabSeparatedLines(m_dir / "requests.log", 4)) {
        ServerLogEntry entry;
        entry.path = fields[0];
        entry.request = Unhex(fields[1]);
        entry.sent = fields[2].empty() ? 0 : std::stoull(fields[2]);
        entry.backChannel = Unhex(fields[3]);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<ServerLogEntry> HttpTestServer::WaitForLog(size_t count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<ServerLogEntry> entries = Log();
    while (entries.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        entries = Log();
    }
    return entries;
}

TinyProxy::TinyProxy(const std::string& user, const std::string& password, int connectPort)
    : m_port(FreeLoopbackPort()) {
    std::string config = "Port " + std::to_string(m_port) +
                         "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nLogLevel Critical\n"
                         "User nobody\nGroup nogroup\n";
    if (!user.empty()) config += "BasicAuth " + user + " " + password + "\n";
    if (connectPort != 0) config += "ConnectPort " + std::to_string(connectPort) + "\n";
    WriteWholeFile(m_dir / "tinyproxy.conf", config);
    m_process = std::make_unique<PeerProcess>(std::vector<std::string>{"tinyproxy", "-d", "-c", m_dir / "tinyproxy.conf"},
                                              false, m_port);
}

void MakeTestCertificates(const std::string& dir) {
    ProcessResult made = RunCommand(ShellQuote(ZIV_PYTHON) + " " + ShellQuote(ServerScript()) + " --make-certs " +
                                    ShellQuote(dir));
    if (made.exitCode != 0) throw std::runtime_error("making the test certificates failed");
}

NginxServer::NginxServer(const std::string& root) : m_port(FreeLoopbackPort()) {
    const std::string config = m_dir / "nginx.conf";
    WriteWholeFile(config,
                   "daemon off;\n"
                   "master_process off;\n"
                   "worker_processes 1;\n"
                   "pid " + (m_dir / "nginx.pid") + ";\n"
                   "error_log " + (m_dir / "error.log") + " info;\n"
                   "events { worker_connections 64; }\n"
                   "http {\n"
                   "  log_format ranged '$request \"$http_range\" $status $body_bytes_sent';\n"
                   "  access_log " + (m_dir / "access.log") + " ranged;\n"
                   "  client_body_temp_path " + (m_dir / "body") + ";\n"
                   "  proxy_temp_path " + (m_dir / "proxy") + ";\n"
                   "  fastcgi_temp_path " + (m_dir / "fastcgi") + ";\n"
                   "  uwsgi_temp_path " + (m_dir / "uwsgi") + ";\n"
                   "  scgi_temp_path " + (m_dir / "scgi") + ";\n"
                   "  sendfile on;\n"
                   "  server {\n"
                   "    listen 127.0.0.1:" + std::to_string(m_port) + ";\n"
                   "    root " + root + ";\n"
                   "  }\n"
                   "}\n");
    m_process = std::make_unique<PeerProcess>(
        std::vector<std::string>{"/usr/sbin/nginx", "-p", m_dir.Path(), "-c", config, "-e", m_dir / "error.log"},
        false, m_port);
}

std::string NginxServer::URL(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string NginxServer::AccessLog() const {
    const std::string log = m_dir / "access.log";
    return PathExists(log) ? ReadWholeFile(log) : std::string();
}

CuttingProxy::CuttingProxy(int targetPort, const std::vector<uint64_t>& cuts) {
    std::vector<std::string> argv{ZIV_PYTHON, std::string(ZIV_TEST_SOURCE_DIR) + "/transport/cutting_proxy.py",
                                  std::to_string(targetPort)};
    for (uint64_t cut : cuts) argv.push_back(std::to_string(cut));
    m_process = std::make_unique<PeerProcess>(argv, true);
    m_port = std::stoi(m_process->FirstLine());
}

}  // namespace testsupport
