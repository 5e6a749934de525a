// The report post against the test relay's report service: the report
// manager's PostReport of a report file of a large agent's size, and curl
// posting the same file to the same service (--data-binary) as the peer.
//
// Also one report cycle of a large agent: SendChangesOnce over a content
// index of 100,000 items of which 1,000 changed, everything but the post
// (the report URL is empty, so the post fails at once and every mark stays
// for the next round). Its report (the plain carbon copy, checked to hold
// exactly the 1,000 changed items) is then posted by PostReport and by curl.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/MergedContentFile.h"
#include "bench/ScratchStorage.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "formats/url/URL.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/configuration/SettingStores.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

// 100,000 item lines of a full report, about 1.2 MB.
constexpr uint32_t cItems = 100000;
// Of the cycle's index, every 100th item changed.
constexpr uint32_t cChangeEvery = 100;

// The post's log lines and the cycle's sites go into a scratch client.
ScratchStorage& Storage() {
    static ScratchStorage storage("ziv-report-post-bench-");
    return storage;
}

testsupport::TestRelay& Relay() {
    Storage();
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

// The agent's state for the report cycle: an action site (its epoch file
// only) and a content site with one content file of cItems items, 1 in
// cChangeEvery of them relevant and not yet reported.
class CycleAgent {
public:
    CycleAgent() {
        // The report's digests are OpenSSL's, as at the agent's start.
        InitializeOpenSSL(false);
        std::filesystem::create_directories(StoragePath::GetDataLocation().FullPathName());
        std::filesystem::create_directories(StoragePath::GetGlobalLocation().FullPathName());
        std::filesystem::create_directories(m_action.SiteDirectory().FullPathName());
        std::filesystem::create_directories(m_content.SiteDirectory().FullPathName());
        std::ofstream(std::string(m_action.SiteDirectory().FullPathName()) + "/ActionSiteEpoch.txt") << "epoch-1\n";
        std::string text = "Content-Type: multipart/digest; boundary=D\r\n\r\n";
        for (uint32_t i = 0; i < cItems; ++i)
            text += "--D\r\nX-Kestle-Id: " + std::to_string(1000000 + i) +
                    "\r\nContent-Type: text/plain\r\n\r\nfixlet\r\n\r\n";
        text += "--D--\r\n";
        m_file = benchsupport::MergeContentFile(m_content, m_content.SiteDirectory().FullPathName(), text);
        // Reported before: no re-report mark, no item waiting; then the changes.
        m_file->SetStoredFlag(false);
        AdviceList& index = AdviceList::TheAdviceList();
        uint32_t items = 0;
        for (uint32_t i = 0; i < index.GetLength(); ++i) {
            MessageLocation& item = index.Record(i);
            index.SetUserNotify(i, false);
            if (item.Id() < 1000000) continue;
            if (items++ % cChangeEvery != 0) continue;
            item.SetRelevant(true, i, LogMessage::cEvaluated);
            index.SetUserNotify(i, true);
        }
        if (items != cItems) std::abort();
        OptionsManager::The().SetReportUrl(Stringy());
        m_copies = Storage().Directory() + "/copies";
        if (!UnixPlatform::ZIVGlobalOptionStore().SetString("CarbonCopyPath", ConstData(m_copies))) std::abort();
    }
    ~CycleAgent() {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
    }
    ClientMeasureLogger& Logger() { return m_logger; }
    // The plain copy of the cycle's report: it holds the report's text.
    std::string Report() const {
        const uint32_t sequence = OptionsManager::The().GetReportSequenceNumber();
        return m_copies + "/" + ReportManager::CarbonCopyName(sequence, ".txt").CString();
    }

private:
    // The sites' directories are under the scratch storage.
    ScratchStorage& m_storage = Storage();
    Site m_action{"ActionSite", URL(ConstData("http://relay.example/actionsite")), SiteType(true, 0, nullptr, nullptr),
                  ""};
    Site m_content{"Content", URL(ConstData("http://relay.example/content")), SiteType(), ""};
    std::unique_ptr<MessageFile> m_file;
    std::string m_copies;
    ClientMeasureLogger m_logger{FileLocation((Storage().Directory() + "/m.log").c_str()),
                                 FileLocation((Storage().Directory() + "/m.tmp").c_str()),
                                 FileLocation((Storage().Directory() + "/m.tim").c_str()),
                                 ClientMeasureLogger::cDefaultIntervalSeconds, ProcessTable::TheProcessTable()};
};

CycleAgent& TheAgent() {
    static CycleAgent agent;
    return agent;
}

// The changed item lines of the report ("+" or "-" and an id).
uint32_t ChangedLines(const std::string& report) {
    std::istringstream lines(testsupport::ReadWholeFile(report));
    uint32_t count = 0;
    for (std::string line; std::getline(lines, line);) count += !line.empty() && (line[0] == '+' || line[0] == '-');
    return count;
}

void ReportCycleWithoutThePost(benchmark::State& state) {
    CycleAgent& agent = TheAgent();
    ReportManager& manager = ReportManager::The();
    AuthenticationHandler credentials;
    for (auto _ : state) {
        manager.ForceReport();
        manager.ResetLastReportFailureTime();
        if (manager.SendChangesOnce(true, agent.Logger(), credentials)) {
            state.SkipWithError("the report went out without a report URL");
            return;
        }
    }
    if (ChangedLines(agent.Report()) != cItems / cChangeEvery) {
        state.SkipWithError("the report does not hold the changed items");
        return;
    }
    state.counters["bytes"] = static_cast<double>(testsupport::ReadWholeFile(agent.Report()).size());
}
BENCHMARK(ReportCycleWithoutThePost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void PostCycleReport(benchmark::State& state) {
    const std::string url = ReportURL();
    const std::string report = TheAgent().Report();
    if (!testsupport::PathExists(report)) {
        state.SkipWithError("no cycle report");
        return;
    }
    for (auto _ : state) {
        AuthenticationHandler credentials;
        if (!ReportManager::The().PostReport(url.c_str(), report.c_str(), credentials)) {
            state.SkipWithError("the post failed");
            return;
        }
    }
}
BENCHMARK(PostCycleReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void CurlCycleReport(benchmark::State& state) {
    const std::string report = TheAgent().Report();
    const std::string command = "curl -s -f -o /dev/null -H 'content-type:application/x-tavrel-itclient-report' "
                                "--data-binary @'" + report + "' '" + ReportURL() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the peer failed");
            return;
        }
    }
}
BENCHMARK(CurlCycleReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace
