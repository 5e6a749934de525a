// A full-archive gather of a large site (200 MiB in 100 files by default;
// ZIV_GATHER_BENCH_MB changes the size) from the test relay on loopback,
// beside its peers on the same archive: curl fetching it, sha1sum over it and
// Python's zlib inflating it; and one native pass in this process (a socket,
// zlib's inflate, a SHA-1 per file, each file written, flushed and renamed).
// The gather does more than the peers (the directory request, the signed
// list's verification, the merge that moves the files into the site) and
// must stay within the native pass's time. Wall-clock time: much of either
// side's work is in other processes.
// GatherBesideNativePass and GatherBesideOneFileFloor time the gather and
// a native pass in alternation (see PairedTiming.h): the pass making each
// file durable as above (goal: the gather at most 0.8 of its time, "ratio"
// at least 1.25), and the one-file floor, the same pass writing every
// file's bytes to one file without a flush (goal: at most 1.3 times its
// time, "ratio" at least 0.77). The counters "flush_ms" and "peer_flush_ms"
// give the time each iteration spent in its flushes (the gather's flush of
// each staged file, through the file layer's call table, most of it on the
// flushing thread beside the unpacking, not waited for; the durable pass's
// fsync of each file), and "dirty_mb" the page cache's dirty megabytes
// before the iteration, the usual causes of a swing from run to run.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "agent/hooks/SiteHooks.h"
#include "runtime/files/FileSystemCalls.h"
#include "bench/LoopbackGet.h"
#include "bench/PairedTiming.h"
#include "bench/ScratchStorage.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "evaluation/content/AdviceList.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "sites/gathering/Gather.h"
#include "support/TestRelay.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

constexpr uint32_t cFiles = 100;
// Publishing hundreds of megabytes (random data, its SHA-1s and the
// compressed archive) takes the relay far longer than a test peer's start.
constexpr int cPublishMilliseconds = 300000;

uint64_t SiteBytes() {
    const char* mb = getenv("ZIV_GATHER_BENCH_MB");
    const uint64_t megabytes = mb && atoi(mb) > 0 ? static_cast<uint64_t>(atoi(mb)) : 200;
    return megabytes << 20;
}

testsupport::TestRelay& Relay() {
    static std::unique_ptr<testsupport::TestRelay> relay = [] {
        InitializeOpenSSL(false);
        InstallSiteHooks();
        testsupport::RelaySite site;
        site.name = "Big Site";
        site.path = "big";
        testsupport::RelayVersion version;
        version.version = 1;
        for (uint32_t i = 0; i < cFiles; ++i) {
            testsupport::RelayFile file;
            file.name = "part" + std::to_string(i) + ".bin";
            file.generatedSize = SiteBytes() / cFiles;
            file.seed = i + 1;
            version.files.push_back(file);
        }
        site.versions = {version};
        auto published = std::make_unique<testsupport::TestRelay>(std::vector<testsupport::RelaySite>{site},
                                                                  cPublishMilliseconds);
        // The published site goes to the disk before any timing, so neither
        // side's first flush writes the relay's files as well.
        sync();
        return published;
    }();
    return *relay;
}

// Whether the relay's requests from mark on fetched the full archive and no
// single file: the gather measured is the full-archive path.
bool TookTheFullArchiveAlone(const std::vector<testsupport::RelayLogEntry>& log, size_t mark) {
    bool sawArchive = false;
    bool sawFiles = false;
    for (size_t i = mark; i < log.size(); ++i) {
        sawFiles = sawFiles || log[i].path.find("/files/") != std::string::npos;
        sawArchive = sawArchive || log[i].path.find("/fullsite/") != std::string::npos;
    }
    return sawArchive && !sawFiles;
}

void GatherFullArchive(benchmark::State& state) {
    testsupport::TestRelay& relay = Relay();
    AutoX509 root = ReadX509File(FileLocation(relay.RootCertificate().c_str()));
    TrustAnchorOverride anchor(root);
    const std::string masthead = relay.MastheadFile("Big Site");
    const std::string gatherURL = relay.GatherURL("Big Site");
    const std::string siteURL = relay.SiteURL("Big Site");
    for (auto _ : state) {
        state.PauseTiming();
        auto storage = std::make_unique<ScratchStorage>("ziv-gather-bench-");
        Site* site = new Site("Big Site", URL(ConstData(siteURL.c_str())), SiteType(), "");
        const size_t mark = relay.Log().size();
        state.ResumeTiming();
        AuthenticationHandler credentials;
        const TransportStatus status = Gather(*site)
                                           .SyncSite(nullptr, "Tavrel ZIVClient", nullptr,
                                                     FileLocation(masthead.c_str()), gatherURL.c_str(), false,
                                                     credentials);
        state.PauseTiming();
        const bool fullArchive = TookTheFullArchiveAlone(relay.Log(), mark);
        delete site;
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        storage.reset();
        state.ResumeTiming();
        if (!status.GetSuccess()) {
            state.SkipWithError(status.GetText().CString());
            return;
        }
        if (!fullArchive) {
            state.SkipWithError("the gather did not take the full archive alone");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SiteBytes()));
}

void CurlSha1sumZlib(benchmark::State& state) {
    testsupport::TestRelay& relay = Relay();
    testsupport::TempDir dir;
    const std::string archive = dir / "fullsite";
    const std::string command =
        "curl -s -f -o '" + archive + "' '" + relay.URL("/sites/big/fullsite/1") + "' && sha1sum '" + archive +
        "' > /dev/null && '" + ZIV_PYTHON +
        "' -c 'import sys, zlib; d = open(sys.argv[1], \"rb\").read(); zlib.decompress(d[12:])' '" + archive + "'";
    for (auto _ : state) {
        if (system(command.c_str()) != 0) {
            state.SkipWithError("the peer failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SiteBytes()));
}

// The native pass: an HTTP GET on a plain socket, the "##SC001" container's
// zlib stream inflated as it arrives, its records split into files, each
// hashed while written, flushed and renamed into place; or, as the floor,
// every record's bytes hashed and written to one file, never flushed.
class NativeArchivePass {
public:
    explicit NativeArchivePass(std::string directory, bool durable = true)
        : m_directory(std::move(directory)), m_durable(durable) {
        m_sha = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        m_context = EVP_MD_CTX_new();
    }
    ~NativeArchivePass() {
        if (m_file >= 0) close(m_file);
        EVP_MD_CTX_free(m_context);
        EVP_MD_free(m_sha);
    }
    bool Run(uint16_t port, const std::string& path) {
        const int fd = OpenLoopbackGet(port, path);
        if (fd < 0) return false;
        z_stream z{};
        inflateInit(&z);
        std::vector<unsigned char> in(1 << 20), out(1 << 20);
        ResponseBody body;
        size_t skip = 12;
        bool ok = true;
        for (;;) {
            ssize_t got = read(fd, in.data(), in.size());
            if (got <= 0) break;
            unsigned char* data = in.data();
            size_t length = static_cast<size_t>(got);
            if (!body.Take(data, length)) continue;
            const size_t skipped = std::min(skip, length);
            skip -= skipped;
            data += skipped;
            length -= skipped;
            z.next_in = data;
            z.avail_in = static_cast<uInt>(length);
            while (z.avail_in > 0) {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                const int result = inflate(&z, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END) return inflateEnd(&z), close(fd), false;
                ok = Take(out.data(), out.size() - z.avail_out) && ok;
                if (result == Z_STREAM_END) break;
            }
        }
        inflateEnd(&z);
        close(fd);
        return ok && m_done;
    }

private:
    // Record: "_", name length (0 ends), name, date length, date, data length
    // (4 bytes little-endian), data.
    bool Take(const unsigned char* data, size_t length) {
        while (length > 0 && !m_done) {
            if (m_left > 0) {
                const size_t count = std::min<size_t>(m_left, length);
                EVP_DigestUpdate(m_context, data, count);
                if (::write(m_file, data, count) != static_cast<ssize_t>(count)) return false;
                m_left -= count;
                data += count;
                length -= count;
                if (m_left == 0 && !Finish()) return false;
                continue;
            }
            m_header.push_back(*data++);
            --length;
            if (m_header.size() < 2) continue;
            const size_t nameLength = m_header[1];
            if (nameLength == 0) {
                m_done = true;
                break;
            }
            if (m_header.size() < 3 + nameLength) continue;
            const size_t dateLength = m_header[2 + nameLength];
            const size_t full = 3 + nameLength + dateLength + 4;
            if (m_header.size() < full) continue;
            const unsigned char* size = &m_header[full - 4];
            m_left = size[0] | size[1] << 8 | size[2] << 16 | static_cast<uint32_t>(size[3]) << 24;
            m_name = m_directory + "/" + std::string(reinterpret_cast<char*>(&m_header[2]), nameLength);
            if (!m_durable) m_name = m_directory + "/site.bin";
            if (m_file < 0)
                m_file = open((m_name + ".part").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (m_file < 0) return false;
            EVP_DigestInit_ex(m_context, m_sha, nullptr);
            m_header.clear();
            if (m_left == 0 && !Finish()) return false;
        }
        return true;
    }
    bool Finish() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(m_context, digest, &size);
        benchmark::DoNotOptimize(digest);
        if (!m_durable) return true;
        const auto start = std::chrono::steady_clock::now();
        const bool flushed = fsync(m_file) == 0;
        flushSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool ok = flushed && close(m_file) == 0 && rename((m_name + ".part").c_str(), m_name.c_str()) == 0;
        m_file = -1;
        return ok;
    }

public:
    // The seconds waited in fsync.
    double flushSeconds = 0;

private:

    std::string m_directory;
    bool m_durable;
    EVP_MD* m_sha = nullptr;
    EVP_MD_CTX* m_context = nullptr;
    std::vector<unsigned char> m_header;
    std::string m_name;
    uint64_t m_left = 0;
    int m_file = -1;
    bool m_done = false;
};

void NativeArchivePassPeer(benchmark::State& state) {
    testsupport::TestRelay& relay = Relay();
    const std::string url = relay.URL("/sites/big/fullsite/1");
    const size_t colon = url.rfind(':');
    const size_t slash = url.find('/', colon);
    const uint16_t port = static_cast<uint16_t>(atoi(url.substr(colon + 1, slash - colon - 1).c_str()));
    const std::string path = url.substr(slash);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<testsupport::TempDir>();
        state.ResumeTiming();
        NativeArchivePass pass(dir->Path());
        if (!pass.Run(port, path)) {
            state.SkipWithError("the native pass failed");
            return;
        }
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SiteBytes()));
}

// The page cache's dirty bytes, in megabytes (/proc/meminfo).
double DirtyMegabytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "Dirty:") return kilobytes / 1024;
        meminfo.ignore(1 << 10, '\n');
    }
    return 0;
}

// One gather into a fresh storage tree, and the checks of the relay's log:
// the full archive taken, no file alone. Returns an error text or "".
class OneGather {
public:
    explicit OneGather(testsupport::TestRelay& relay)
        : m_relay(relay),
          m_root(ReadX509File(FileLocation(relay.RootCertificate().c_str()))),
          m_anchor(m_root),
          m_masthead(relay.MastheadFile("Big Site")),
          m_gatherURL(relay.GatherURL("Big Site")),
          m_siteURL(relay.SiteURL("Big Site")) {}
    ~OneGather() { Clear(); }

    // Untimed: the previous gather's site and storage removed, new ones made.
    void Prepare() {
        Clear();
        m_storage = std::make_unique<ScratchStorage>("ziv-gather-bench-");
        m_site = new Site("Big Site", URL(ConstData(m_siteURL.c_str())), SiteType(), "");
        m_mark = m_relay.Log().size();
    }
    bool Run() {
        AuthenticationHandler credentials;
        const TransportStatus status =
            Gather(*m_site).SyncSite(nullptr, "Tavrel ZIVClient", nullptr, FileLocation(m_masthead.c_str()),
                                     m_gatherURL.c_str(), false, credentials);
        if (!status.GetSuccess()) {
            error = status.GetText().CString();
            return false;
        }
        if (!TookTheFullArchiveAlone(m_relay.Log(), m_mark)) error = "the gather did not take the full archive alone";
        return error.empty();
    }
    std::string error;

private:
    void Clear() {
        delete m_site;
        m_site = nullptr;
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        m_storage.reset();
    }

    testsupport::TestRelay& m_relay;
    AutoX509 m_root;
    TrustAnchorOverride m_anchor;
    std::string m_masthead;
    std::string m_gatherURL;
    std::string m_siteURL;
    std::unique_ptr<ScratchStorage> m_storage;
    Site* m_site = nullptr;
    size_t m_mark = 0;
};

// The file layer's flushes, timed: nanoseconds waited in fsync, fdatasync and
// syncfs.
std::atomic<int64_t> flushNanoseconds{0};

template <int (*Call)(int)>
int TimedFlush(int fd) {
    const auto start = std::chrono::steady_clock::now();
    const int result = Call(fd);
    flushNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                            .count();
    return result;
}

void GatherBesidePeerPass(benchmark::State& state, bool durable) {
    FileSystemCallsOverride timedFlushes;
    timedFlushes.Calls().FSync = TimedFlush<::fsync>;
    timedFlushes.Calls().FDataSync = TimedFlush<::fdatasync>;
    timedFlushes.Calls().SyncFS = TimedFlush<::syncfs>;
    flushNanoseconds = 0;
    testsupport::TestRelay& relay = Relay();
    const std::string url = relay.URL("/sites/big/fullsite/1");
    const size_t colon = url.rfind(':');
    const size_t slash = url.find('/', colon);
    const uint16_t port = static_cast<uint16_t>(atoi(url.substr(colon + 1, slash - colon - 1).c_str()));
    const std::string path = url.substr(slash);
    OneGather gather(relay);
    std::unique_ptr<testsupport::TempDir> dir;
    double peerFlush = 0;
    double dirty = 0;
    RunPaired(
        state,
        [&] {
            dir.reset();
            gather.Prepare();
            dir = std::make_unique<testsupport::TempDir>();
            dirty += DirtyMegabytes();
        },
        [&] { return gather.Run(); },
        [&] {
            NativeArchivePass pass(dir->Path(), durable);
            const bool ok = pass.Run(port, path);
            peerFlush += pass.flushSeconds;
            return ok;
        });
    if (!gather.error.empty()) state.SkipWithError(gather.error.c_str());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["flush_ms"] = static_cast<double>(flushNanoseconds.load()) / 1e6 / iterations;
    state.counters["peer_flush_ms"] = peerFlush * 1e3 / iterations;
    state.counters["dirty_mb"] = dirty / iterations;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SiteBytes()));
}

void GatherBesideNativePass(benchmark::State& state) { GatherBesidePeerPass(state, true); }
void GatherBesideOneFileFloor(benchmark::State& state) { GatherBesidePeerPass(state, false); }
BENCHMARK(GatherBesideNativePass)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(GatherBesideOneFileFloor)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

BENCHMARK(GatherFullArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CurlSha1sumZlib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(NativeArchivePassPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
