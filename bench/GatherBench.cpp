// A full-archive gather of a large site (200 MiB in 100 files by default;
// ZIV_GATHER_BENCH_MB changes the size) from the test relay on loopback,
// beside its peer on the same archive: curl fetching it, sha1sum over it and
// Python's zlib inflating it. The gather does more than the peer (the
// directory request, the signed list's verification, a SHA-1 per file while
// it is written out, the merge that moves the files into the site) and must
// stay within 1.5 times the peer's time. Wall-clock time: most of either
// side's work is in other processes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "agent/SiteHooks.h"
#include "bench/ScratchStorage.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/X509Files.h"
#include "evaluation/content/AdviceList.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "sites/gathering/Gather.h"
#include "support/TestRelay.h"
#include "transport/http/AuthenticationHandler.h"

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
        return std::make_unique<testsupport::TestRelay>(std::vector<testsupport::RelaySite>{site},
                                                        cPublishMilliseconds);
    }();
    return *relay;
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
        bool sawArchive = false;
        bool sawFiles = false;
        const std::vector<testsupport::RelayLogEntry> log = relay.Log();
        for (size_t i = mark; i < log.size(); ++i) {
            sawFiles = sawFiles || log[i].path.find("/files/") != std::string::npos;
            sawArchive = sawArchive || log[i].path.find("/fullsite/") != std::string::npos;
        }
        const bool fullArchive = sawArchive && !sawFiles;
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

BENCHMARK(GatherFullArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CurlSha1sumZlib)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
