// NginxFilePeer: the download benchmarks' server: one random file of a
// given size under "www/" of a scratch directory, its SHA-1 from sha1sum,
// and nginx serving that directory on a free port of 127.0.0.1. Made on
// first use, stopped and removed at exit; the benchmark's thread only.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/CommandOutput.h"
#include "crypto/openssl/OpenSSLSetup.h"

class NginxFilePeer {
public:
    // The peer of this program, made with a file of bytes on the first call.
    static NginxFilePeer& The(uint64_t bytes) {
        static NginxFilePeer peer(bytes);
        return peer;
    }
    ~NginxFilePeer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty()) std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    NginxFilePeer(const NginxFilePeer&) = delete;
    NginxFilePeer& operator=(const NginxFilePeer&) = delete;

    std::string URL() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/www/file.bin"; }
    // The scratch directory; "job" inside it is free for the benchmark.
    std::string Dir() const { return m_dir; }
    const std::string& Sha1() const { return m_sha1; }
    uint64_t Bytes() const { return m_bytes; }

private:
    static int FreePort() {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        close(s);
        return ntohs(address.sin_port);
    }

    static bool Accepts(int port) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(s);
        return ok;
    }

    explicit NginxFilePeer(uint64_t bytes) : m_bytes(bytes) {
        signal(SIGPIPE, SIG_IGN);
        InitializeOpenSSL(false);
        char pattern[] = "/tmp/DownloadBench.XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        m_dir = pattern;
        std::system(("mkdir -p '" + m_dir + "/www' '" + m_dir + "/job'").c_str());
        CommandOutput("head -c " + std::to_string(bytes) + " /dev/urandom > '" + m_dir + "/www/file.bin'");
        m_sha1 = CommandOutput("sha1sum '" + m_dir + "/www/file.bin'").substr(0, 40);
        m_port = FreePort();
        std::ofstream(m_dir + "/nginx.conf")
            << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << m_dir << "/nginx.pid;\n"
            << "error_log " << m_dir << "/error.log;\nevents { worker_connections 64; }\n"
            << "http {\n  access_log off;\n  sendfile on;\n  client_body_temp_path " << m_dir << "/body;\n"
            << "  server {\n    listen 127.0.0.1:" << m_port << ";\n    root " << m_dir << ";\n  }\n}\n";
        m_pid = fork();
        if (m_pid == 0) {
            const std::string config = m_dir + "/nginx.conf";
            const std::string log = m_dir + "/error.log";
            execl("/usr/sbin/nginx", "nginx", "-p", m_dir.c_str(), "-c", config.c_str(), "-e", log.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && !Accepts(m_port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Accepts(m_port)) throw std::runtime_error("nginx did not start");
    }

    uint64_t m_bytes;
    std::string m_dir;
    std::string m_sha1;
    pid_t m_pid = -1;
    int m_port = 0;
};
