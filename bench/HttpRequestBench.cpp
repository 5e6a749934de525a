// The request-style HTTP client against curl, side by side against the same
// loopback server (tests/transport/http_test_server.py): 200 sequential small
// GETs (curl --http1.0, one process with 200 URLs, no keep-alive), and one
// 200 MB GET to a file, both sides writing their bodies to files in the same
// temporary directory. The server and the big file are made once per run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "transport/http/messages/HeaderHandler.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/requests/GetStopFunctor.h"
#include "transport/http/requests/HttpRequest.h"
#include "transport/http/requests/HttpResult.h"

namespace {

constexpr int cSmallGets = 200;
constexpr off_t cBigFileBytes = off_t{200} * 1024 * 1024;

// The loopback test server, started on first use and ended at exit.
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
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::string File(const std::string& name) const { return m_dir + "/" + name; }

private:
    Peer() {
        signal(SIGPIPE, SIG_IGN);
        char pattern[] = "/tmp/HttpRequestBench.XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        m_dir = pattern;
        // The big file: written once, served with sendfile by the server.
        int big = open(File("big").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        std::string block(1 << 20, 'z');
        for (off_t written = 0; written < cBigFileBytes; written += static_cast<off_t>(block.size())) {
            if (write(big, block.data(), block.size()) != static_cast<ssize_t>(block.size())) throw std::runtime_error("write");
        }
        close(big);
        int output[2];
        if (pipe(output) != 0) throw std::runtime_error("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            dup2(output[1], 1);
            close(output[0]);
            std::string script = std::string(ZIV_SOURCE_DIR) + "/tests/transport/http_test_server.py";
            std::string bigFile = File("big");
            execlp("python3", "python3", script.c_str(), "--big-file", bigFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        std::string line;
        char c;
        while (read(output[0], &c, 1) == 1 && c != '\n') line += c;
        close(output[0]);
        if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("the test server did not start");
        m_port = std::stoi(line.substr(5));
    }

    std::string m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

int ZivGet(const std::string& url, const std::string& output) {
    AuthenticationHandler credentials;
    HeaderHandler headers("Bench");
    GetStopFunctor never;
    int status = 0;
    int result = GetHttpWithProgress(url.c_str(), credentials, output.c_str(), headers, &status, 60, nullptr, nullptr,
                                     never);
    if (result != cHttpCompleted || status != 200) throw std::runtime_error("GET failed");
    return status;
}

void RunCurl(const std::string& config) {
    std::string command = "curl --http1.0 --no-keepalive -s -f --config '" + config + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("curl failed");
}

void BM_ZivSequentialSmallGets(benchmark::State& state) {
    Peer& peer = Peer::The();
    const std::string url = peer.URL("/status/200");
    const std::string output = peer.File("small-ziv");
    for (auto _ : state) {
        for (int i = 0; i < cSmallGets; ++i) ZivGet(url, output);
    }
    state.SetItemsProcessed(state.iterations() * cSmallGets);
}
BENCHMARK(BM_ZivSequentialSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlSequentialSmallGets(benchmark::State& state) {
    Peer& peer = Peer::The();
    const std::string config = peer.File("small.curl");
    {
        std::ofstream out(config);
        for (int i = 0; i < cSmallGets; ++i) {
            out << "url = \"" << peer.URL("/status/200") << "\"\noutput = \"" << peer.File("small-curl") << "\"\n";
        }
    }
    for (auto _ : state) RunCurl(config);
    state.SetItemsProcessed(state.iterations() * cSmallGets);
}
BENCHMARK(BM_CurlSequentialSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZivBigGet(benchmark::State& state) {
    Peer& peer = Peer::The();
    const std::string url = peer.URL("/big");
    const std::string output = peer.File("big-ziv");
    for (auto _ : state) ZivGet(url, output);
    state.SetBytesProcessed(state.iterations() * cBigFileBytes);
    std::remove(output.c_str());
}
BENCHMARK(BM_ZivBigGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CurlBigGet(benchmark::State& state) {
    Peer& peer = Peer::The();
    const std::string config = peer.File("big.curl");
    {
        std::ofstream out(config);
        out << "url = \"" << peer.URL("/big") << "\"\noutput = \"" << peer.File("big-curl") << "\"\n";
    }
    for (auto _ : state) RunCurl(config);
    state.SetBytesProcessed(state.iterations() * cBigFileBytes);
    std::remove(peer.File("big-curl").c_str());
}
BENCHMARK(BM_CurlBigGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
