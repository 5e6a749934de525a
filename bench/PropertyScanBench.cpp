// The property manager's scan of the content index, the step that runs at
// every report: the activation hash over every item, the rescan that reads
// each activation and every referenced analysis template back from its
// content file, the referenced-analyses hash, and the sort. Index sizes
// 10^4 and 10^5 items (one analysis with three properties, one old-form
// activation referencing them and 998 plain items per content file of 1000);
// each iteration is a fresh manager, so every scan is a full rescan. Beside
// it, the floor: one SHA-1 through EVP over the same bytes the activation
// hash digests. The scan must grow linearly with the index (reported as the
// complexity fit and as time per item), a full rescan as well as the scan
// of a report at which nothing changed.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ScratchStorage.h"
#include "actions/lifecycle/ActionManager.h"
#include "agent/hooks/AgentHooks.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "evaluation/analyses/PropertyManager.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/readers/MergeBackgroundReceiver.h"
#include "formats/url/URL.h"
#include "sites/Site.h"

namespace {

constexpr int cItemsPerFile = 1000;
constexpr const char* cContentURL = "http://relay.example/content";

// Texts are built by appending: GCC 12 at -O3 warns falsely on a literal
// added to a temporary string.
std::string AnalysisItem(uint64_t id) {
    std::string text = "X-Kestle-Id: ";
    text += std::to_string(id);
    text += "\r\nContent-Type: multipart/related; boundary=\"T\"\r\n\r\n--T\r\n"
            "Content-Type: application/x-tavrel-analysis-template\r\n\r\n"
            "Content-Type: multipart/related; boundary=\"P\"\r\n\r\n";
    for (int p = 1; p <= 3; ++p) {
        text += "--P\r\nContent-Type: application/x-tavrel-itclient-property\r\nX-Property-Id: ";
        text += std::to_string(p);
        text += "\r\nX-Relevance-Evaluation-Period: 1:00:00\r\n\r\nworld \"color\"\r\n";
    }
    text += "--P--\r\n--T--\r\n";
    return text;
}

std::string Activation(uint64_t id, uint64_t analysis, uint64_t firstResult) {
    std::string text = "X-Kestle-Id: ";
    text += std::to_string(id);
    text += "\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n";
    for (int p = 1; p <= 3; ++p) {
        text += "--R\r\nContent-Type: application/x-tavrel-itclient-property-reference\r\nKestle-Context: ";
        text += std::to_string(analysis);
        text += "\r\nSite-Context: ";
        text += cContentURL;
        text += "\r\nX-Property-Id: ";
        text += std::to_string(p);
        text += "\r\nX-Result-Id: ";
        text += std::to_string(firstResult + p);
        text += "\r\n\r\nx\r\n";
    }
    text += "--R--\r\n";
    return text;
}

std::string Plain(uint64_t id) {
    std::string text = "X-Kestle-Id: ";
    text += std::to_string(id);
    text += "\r\nContent-Type: text/plain\r\nSubject: item\r\n\r\nbody\r\n";
    return text;
}

// A storage tree with the two sites and an index of the given size.
class ScanWorld {
public:
    explicit ScanWorld(int items) : m_storage("propertyscan") {
        InitializeOpenSSL(false);
        InstallAgentHooks();
        ClientCpuBudget::The().SetLowPrioritySleep(0);
        ClientCpuBudget::The().SetHighPrioritySleep(0);
        m_actionSite = std::make_unique<Site>("ActionSite", URL(ConstData("http://relay.example/actionsite")),
                                              SiteType(true, 0, nullptr, nullptr), "");
        m_contentSite = std::make_unique<Site>("Content", URL(ConstData(cContentURL)), SiteType(), "");
        ActionManager::The().SetActionSite(m_actionSite.get());
        for (int file = 0; file < items / cItemsPerFile; ++file) {
            const uint64_t base = uint64_t(file) * cItemsPerFile + 1;
            const std::string digest = "Content-Type: multipart/digest; boundary=\"D\"\r\n\r\n";
            std::string content = digest;
            content += "--D\r\n";
            content += AnalysisItem(base);
            for (int i = 2; i < cItemsPerFile; ++i) {
                content += "\r\n--D\r\n";
                content += Plain(base + i);
            }
            content += "\r\n--D--\r\n";
            std::string activations = digest;
            activations += "--D\r\n";
            activations += Activation(1000000000 + base, base, base * 10);
            activations += "\r\n--D--\r\n";
            const std::string number = std::to_string(file);
            Add(*m_contentSite, std::string("c") += number + ".zkm", content);
            Add(*m_actionSite, std::string("a") += number + ".zkm", activations);
        }
        AdviceList& index = AdviceList::TheAdviceList();
        for (uint32_t i = 0; i < index.GetLength(); ++i) {
            MessageLocation& item = index.Record(i);
            if (item.GetSite() == m_actionSite.get() && item.Has(Notation::cLeaf))
                item.PatchFlags(item.Flags() | Notation::cRelevant | Notation::cAnalysis);
        }
    }
    ~ScanWorld() {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        MessageCache::TheMessageCache().ReleaseAll();
        ActionManager::The().SetActionSite(nullptr);
    }

    uint32_t IndexLength() const { return AdviceList::TheAdviceList().GetLength(); }

    // The bytes the activation hash digests: path and time per counted item.
    std::string HashedBytes() const {
        std::string bytes;
        const AdviceList& index = AdviceList::TheAdviceList();
        for (uint32_t i = 0; i < index.GetLength(); ++i) {
            const MessageLocation& item = index[i];
            if (!item.Has(Notation::cRelevant) || !item.Has(Notation::cAnalysis)) continue;
            bytes += item.File().Location().FullPathName();
            bytes.append(8, '\0');
        }
        return bytes;
    }

private:
    void Add(Site& site, const std::string& name, const std::string& content) {
        std::string path = site.SiteDirectory().FullPathName();
        path += "/";
        path += name;
        std::ofstream(path, std::ios::binary) << content;
        MessageFile* file = site.AddMessageFile(FileLocation(path.c_str()));
        file->SetFileMissing(false);
        MergeBackgroundReceiver receiver(AdviceList::TheAdviceList());
        receiver.StartFile(*file);
        AdviceList::TheAdviceList().ReadAdviceFile(receiver);
    }

    ScratchStorage m_storage;
    std::unique_ptr<Site> m_actionSite;
    std::unique_ptr<Site> m_contentSite;
};

// The world of the last size asked for (the index is process-wide).
ScanWorld& World(int items) {
    static std::unique_ptr<ScanWorld> world;
    static int size = 0;
    if (size != items) {
        world.reset();
        world = std::make_unique<ScanWorld>(items);
        size = items;
    }
    return *world;
}

void BM_PropertyScan(benchmark::State& state) {
    ScanWorld& world = World(static_cast<int>(state.range(0)));
    size_t properties = 0;
    for (auto _ : state) {
        PropertyManager manager(Instant::Now());
        benchmark::DoNotOptimize(manager.PrepareToEvaluateProperties(Instant::Now(), true));
        properties = manager.GlobalList().Properties().size();
    }
    state.counters["index items"] = world.IndexLength();
    state.counters["properties"] = static_cast<double>(properties);
    state.counters["per item"] = benchmark::Counter(static_cast<double>(world.IndexLength()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PropertyScan)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The scan of every report while nothing changed: the two hashes only, no
// rescan and no template read.
void BM_PropertyScanUnchanged(benchmark::State& state) {
    ScanWorld& world = World(static_cast<int>(state.range(0)));
    PropertyManager manager(Instant::Now());
    manager.PrepareToEvaluateProperties(Instant::Now(), true);
    for (auto _ : state) benchmark::DoNotOptimize(manager.PrepareToEvaluateProperties(Instant::Now(), true));
    state.counters["index items"] = world.IndexLength();
    state.counters["per item"] = benchmark::Counter(static_cast<double>(world.IndexLength()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PropertyScanUnchanged)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The floor: one SHA-1 over the bytes the activation hash takes.
void BM_HashFloor(benchmark::State& state) {
    const std::string bytes = World(static_cast<int>(state.range(0))).HashedBytes();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_HashFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
