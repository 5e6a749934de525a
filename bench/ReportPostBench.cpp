// The report post against the test relay's report service: the report
// manager's PostReport of a report file of a large agent's size, and curl
// posting the same file to the same service (--data-binary) as the peer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ScratchStorage.h"
#include "reporting/reports/ReportManager.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/AuthenticationHandler.h"

namespace {

// 100,000 item lines of a full report, about 1.2 MB.
constexpr uint32_t cItems = 100000;

testsupport::TestRelay& Relay() {
    // The post's log lines go into a scratch client's log.
    static ScratchStorage storage("ziv-report-post-bench-");
    static std::unique_ptr<testsupport::TestRelay> relay = std::make_unique<testsupport::TestRelay>(
        std::vector<testsupport::RelaySite>{});
    return *relay;
}

const std::string& ReportFileName() {
    static testsupport::TempDir dir;
    static const std::string path = [] {
        std::string text = "ResultsMessageVersion: 1.4\r\nReportSequenceRangeStart: 0\r\n\r\n===\r\n";
        for (uint32_t i = 0; i < cItems; ++i) {
            text += i % 2 ? '=' : '!';
            text += std::to_string(1000000 + i);
            text += "\r\n";
        }
        const std::string file = dir / "__report";
        text += "===\r\n";
        testsupport::WriteWholeFile(file, text);
        return file;
    }();
    return path;
}

std::string ReportURL() { return Relay().URL("/cgi-bin/quellport/PostResults.exe"); }

void PostReport(benchmark::State& state) {
    const std::string url = ReportURL();
    const std::string& file = ReportFileName();
    for (auto _ : state) {
        AuthenticationHandler credentials;
        if (!ReportManager::The().PostReport(url.c_str(), file.c_str(), credentials)) {
            state.SkipWithError("the post failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(testsupport::ReadWholeFile(file).size()));
}

void CurlDataBinary(benchmark::State& state) {
    const std::string& file = ReportFileName();
    const std::string command = "curl -s -f -o /dev/null -H 'content-type:application/x-tavrel-itclient-report' "
                                "--data-binary @'" + file + "' '" + ReportURL() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the peer failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(testsupport::ReadWholeFile(file).size()));
}

BENCHMARK(PostReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(CurlDataBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace
