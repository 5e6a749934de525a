// Evaluating a compliance document of 1,000 items through the manager and
// the built libEngine.so, as the service loop drives it: a request read by
// the compliance thread from the real request file, then DoWork slices of
// 100 ms each until the answer is complete. The document's every item asks
// the engine for a plural expression over a long list, so that the whole
// document takes several slices. The manager's clock is the real one, read
// through a recorder that keeps its last three readings: a slice that ran
// out of budget read it last as DoWork ended, before that after the item
// that passed the budget, and before that as that item began. Counters:
// - us_per_item: the slices' time over the items (the document's parsing in
//   the first slice included), the request and response files not;
// - max_overrun_us: the largest time a slice ran past its 100 ms budget;
// - overrun_per_item: the largest overrun of a slice over the time of the
//   item that ended it (the slice stops after the item that passed the
//   budget, so this stays below 1);
// - slices: the slices one document took.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchClock.h"
#include "bench/ScratchStorage.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationCache.h"
#include "formats/url/URL.h"
#include "reporting/compliance/ClientAPIManager.h"
#include "reporting/compliance/ClientAPIThread.h"
#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "runtime/control/CpuBudget.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteType.h"

namespace {

constexpr int cItems = 1000;
// The list each item filters: long enough that an item takes a measurable
// share of a slice; one value in 97 passes the filter.
constexpr int cListLength = 800;
constexpr const char* cSiteURL = "http://relay.example/compliance";
const TimeInterval cBudget = TimeInterval::Milliseconds(100);

void BindEngine() {
    static const bool bound = RawInspectorEvaluator::LoadEngine(FileLocation(ZIV_ENGINE_LIBRARY), "libEngine.so");
    if (!bound) {
        std::fprintf(stderr, "cannot load %s\n", ZIV_ENGINE_LIBRARY);
        std::abort();
    }
}

std::string ItemExpression() {
    std::string text = "(1";
    for (int i = 2; i <= cListLength; ++i) text.append(";").append(std::to_string(i));
    return text.append(") whose (it mod 97 = 0)");
}

// The values of one item.
constexpr uint32_t cValuesPerItem = cListLength / 97;

std::string Document() {
    const std::string expression = ItemExpression();
    std::string text = "<?xml version=\"1.0\"?>\r\n<ZIVClientComplianceDocument Version=\"1.0\">\r\n";
    for (int i = 0; i < cItems; ++i) {
        const std::string designator = "check " + std::to_string(i);
        text += "\t<ComplianceItem><Designator>" + designator + "</Designator><Expression>" + expression +
                "</Expression><Description>about " + designator + "</Description><Comment>c</Comment>" +
                "</ComplianceItem>\r\n";
    }
    return text + "</ZIVClientComplianceDocument>\r\n";
}

// The real clock, its last three readings kept (the newest last).
TimeMark g_readings[3];
TimeMark RecordingClock() {
    g_readings[0] = g_readings[1];
    g_readings[1] = g_readings[2];
    g_readings[2] = Clock::System().Elapsed();
    return g_readings[2];
}

// The agent's pieces a request needs: the storage tree, the agent's engine
// context, a site holding the document, the two exchange directories, the
// thread (driven pass by pass) and the manager over it with the real clock
// and a CPU budget that never pauses.
class ComplianceSetup {
public:
    ComplianceSetup() : m_storage("ziv-compliance-bench-") {
        BindEngine();
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
        AdviceListReceiver::context = &TavrelContext::The();
        if (!m_storage.Ok()) Fail("no scratch storage");
        m_site = std::make_unique<Site>("Compliance", URL(ConstData(cSiteURL)), SiteType(), "");
        const std::string siteDirectory = m_site->SiteDirectory().FullPathName();
        if (siteDirectory.rfind(m_storage.Directory() + "/", 0) != 0) Fail("the site is not in the scratch storage");
        const std::string folder = siteDirectory + "/__Compliance";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/doc.xml", std::ios::binary) << Document();
        ::mkdir(RequestDir().c_str(), 0777);
        ::mkdir(ResponseDir().c_str(), 0777);
        m_locations = std::make_unique<ClientComplianceLocationsOverride>(RequestDir().c_str(), ResponseDir().c_str());
        m_manager = std::make_unique<ClientAPIManager>(&m_thread, &m_noPause);
    }
    ~ComplianceSetup() {
        m_manager.reset();
        m_locations.reset();
        m_site.reset();
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        AdviceListReceiver::context = nullptr;
    }

    // The Open request written and read by the thread.
    void Open() {
        ClientComplianceRequestIOWrite(CreateComplianceRequestOpen(cSiteURL, "doc.xml", 0));
        if (!m_thread.RunPass()) Fail("the thread read no request");
    }
    // The answer as the thread writes it.
    ClientComplianceResponse Ask() {
        ClientComplianceRequestIOWrite(CreateComplianceRequestProgress());
        if (!m_thread.RunPass()) Fail("the thread read no request");
        return ClientComplianceResponseIORead();
    }
    ClientAPIManager& Manager() { return *m_manager; }

    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }

private:
    std::string RequestDir() const { return m_storage.Directory() + "/RequestDir"; }
    std::string ResponseDir() const { return m_storage.Directory() + "/ResponseDir"; }

    ScratchStorage m_storage;
    std::unique_ptr<Site> m_site;
    std::unique_ptr<ClientComplianceLocationsOverride> m_locations;
    // The process's clock while set up: the manager's slice readings are kept.
    BenchClock m_recording = [] {
        BenchClock recording;
        recording.elapsed = &RecordingClock;
        return recording;
    }();
    ClockOverride m_clock{m_recording};
    ClientAPIThread m_thread;
    CpuBudget m_noPause;
    std::unique_ptr<ClientAPIManager> m_manager;
};

void EvaluateDocument(benchmark::State& state) {
    ComplianceSetup setup;
    int64_t totalUs = 0;
    int64_t maxOverrunUs = 0;
    double maxOverrunPerItem = 0;
    int64_t slices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.Open();
        state.ResumeTiming();
        // The slice that takes the request opens and parses the document;
        // each later one evaluates items until its budget is spent.
        do {
            const TimeInterval took = setup.Manager().DoWork(cBudget);
            totalUs += took.Microseconds();
            const int64_t overrunUs = took.Microseconds() - cBudget.Microseconds();
            if (overrunUs > 0) {
                const int64_t lastItemUs = (g_readings[1] - g_readings[0]).Microseconds();
                maxOverrunUs = std::max(maxOverrunUs, overrunUs);
                maxOverrunPerItem = std::max(maxOverrunPerItem, static_cast<double>(overrunUs) /
                                                                    static_cast<double>(std::max<int64_t>(lastItemUs, 1)));
            }
            ++slices;
        } while (setup.Manager().IsProcessingRequestFast());
        state.PauseTiming();
        const ClientComplianceResponse answer = setup.Ask();
        if (answer.m_progressState != ClientComplianceResponse::cStateComplete ||
            answer.GetComplianceCount() != cItems * cValuesPerItem) {
            std::fprintf(stderr, "state %u error %d results %u\n", static_cast<unsigned>(answer.m_progressState),
                         static_cast<int>(answer.m_progressError), static_cast<unsigned>(answer.GetComplianceCount()));
            ComplianceSetup::Fail("the document was not answered in full");
        }
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    const double usPerItem = static_cast<double>(totalUs) / (iterations * cItems);
    state.counters["us_per_item"] = usPerItem;
    state.counters["max_overrun_us"] = static_cast<double>(maxOverrunUs);
    state.counters["overrun_per_item"] = maxOverrunPerItem;
    state.counters["slices"] = static_cast<double>(slices) / iterations;
    state.SetItemsProcessed(state.iterations() * cItems);
}
BENCHMARK(EvaluateDocument)->Unit(benchmark::kMillisecond);

}  // namespace
