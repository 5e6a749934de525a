// The resumable download against curl, side by side against the same nginx
// on 127.0.0.1: one 500 MB file fetched by HttpGet with the resumable
// handler (per-block SHA-1 records, then the whole-file SHA-1 check and the
// move into place) versus `curl -o` of the same file followed by `sha1sum`.
// The file and nginx are made once per run. The size can be lowered for a
// quick look with ZIV_DOWNLOAD_BENCH_MB=<megabytes>; skip the pair with
// --benchmark_filter=-Download.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/CommandOutput.h"
#include "transport/http/DownloadFileInfo.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "transport/http/AuthenticationHandler.h"
#include "transport/http/HttpGet.h"
#include "transport/http/HttpRestartableHandler.h"

namespace {

uint64_t FileBytes() {
    const char* megabytes = std::getenv("ZIV_DOWNLOAD_BENCH_MB");
    return (megabytes ? std::strtoull(megabytes, nullptr, 10) : 500) * 1000 * 1000;
}


int FreePort() {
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

bool Accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

// nginx and the file, made on first use and removed at exit.
class Peer {
public:
    static Peer& The() {
        static Peer peer;
        return peer;
    }
    ~Peer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty()) std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string URL() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/www/file.bin"; }
    std::string Dir() const { return m_dir; }
    const std::string& Sha1() const { return m_sha1; }

private:
    Peer() {
        signal(SIGPIPE, SIG_IGN);
        InitializeOpenSSL(false);
        char pattern[] = "/tmp/DownloadBench.XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        m_dir = pattern;
        std::system(("mkdir -p '" + m_dir + "/www' '" + m_dir + "/job'").c_str());
        CommandOutput("head -c " + std::to_string(FileBytes()) + " /dev/urandom > '" + m_dir + "/www/file.bin'");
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

    std::string m_dir;
    std::string m_sha1;
    pid_t m_pid = -1;
    int m_port = 0;
};

void BM_ZivResumableDownload(benchmark::State& state) {
    Peer& peer = Peer::The();
    DownloadFileInfo info;
    info.m_hash = peer.Sha1().c_str();
    info.m_size = std::to_string(FileBytes()).c_str();
    HttpRestartableHandler handler;
    AuthenticationHandler credentials;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove((peer.Dir() + "/job/1").c_str());
        state.ResumeTiming();
        handler.Set(info, peer.URL().c_str(), FileLocation((peer.Dir() + "/job").c_str()), 1, 0, "", false, 0, 0, 0);
        if (!handler.NeedToReceive()) throw std::runtime_error("nothing to fetch");
        HttpGet(handler, credentials, TimeInterval::Seconds(60));
        if (!handler.EndReceived()) throw std::runtime_error("download incomplete");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}
BENCHMARK(BM_ZivResumableDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlDownloadThenSha1sum(benchmark::State& state) {
    Peer& peer = Peer::The();
    const std::string output = peer.Dir() + "/job/curl.bin";
    const std::string command = "curl -s -f -o '" + output + "' '" + peer.URL() + "' && sha1sum '" + output + "'";
    for (auto _ : state) {
        if (CommandOutput(command).substr(0, 40) != peer.Sha1()) throw std::runtime_error("curl's copy differs");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}
BENCHMARK(BM_CurlDownloadThenSha1sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
