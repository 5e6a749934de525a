// Reading 10,000 action items as every evaluation re-reads them: the item's
// MIME structure from its content file (ActionContentFiller: the script
// part, the description and the subject), then the header fields of its
// action part into an ActionData (ActionFieldReceiver, fed through the line
// and message makers until it wants no more). Beside it, Python's
// email.parser.BytesParser over the same items, run as a child process that
// times its own parse of the same bytes in memory (bench/action_items_parse.py;
// reported as manual time). The agent's reading must run at no less than 3
// times Python's speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "actions/items/ActionContent.h"
#include "actions/items/ActionContentFiller.h"
#include "actions/items/ActionData.h"
#include "actions/items/ActionFieldReceiver.h"
#include "actions/items/ActionParameterTable.h"
#include "bench/ByteCounter.h"
#include "bench/CommandOutput.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/content/MessageFile.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"

namespace {

constexpr int cItems = 10000;

// One multipart/related action item: a description and an action part with
// the header fields an action carries (no relevance clause: the engine's
// work is not what is measured here), and a script of a few lines.
std::string Item(std::mt19937& random, int n) {
    const std::string boundary = "==item-" + std::to_string(n) + "-" + std::to_string(random() % 100000) + "==";
    std::string item;
    item += "Subject: Update package " + std::to_string(n) + "\r\n";
    item += "X-Kestle-ID: " + std::to_string(100000 + n) + "\r\n";
    item += "MIME-Version: 1.0\r\n";
    item += "Content-Type: multipart/related; type=\"application/x-tavrel-itclient-action\"; boundary=\"" + boundary +
            "\"\r\n\r\n";
    item += "--" + boundary + "\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n";
    for (int line = 0; line < 4 + static_cast<int>(random() % 8); ++line)
        item += "<p>This action updates the package on computers where it is relevant, line " +
                std::to_string(line) + ".</p>\r\n";
    item += "--" + boundary + "\r\nContent-Type: application/x-Tavrel-ItClient-Action\r\n";
    item += "Subject: Update package " + std::to_string(n) + "\r\n";
    item += "Site-Context: http://relay.example.com:52311/cgi-bin/quellgather.exe?actionsite\r\n";
    item += "Kestle-Context: " + std::to_string(100000 + n) + "\r\n";
    item += "Action-UI-1: 1,0,1\r\n";
    item += "Action-UI-Name: Package%20update%20" + std::to_string(n) + "\r\n";
    item += "Action-UI-Progress-Title: Updating\r\n";
    item += "Action-UI-Progress-Text: The package is being updated; please wait.\r\n";
    item += "Action-UI-Allow-Postpone-Seconds: 3600\r\n";
    item += "Action-UI-Autorun-Seconds: 600\r\n";
    item += "Action-Parameter: \"name\" = \"value%20" + std::to_string(n) + "\"\r\n";
    item += "Action-Download-Prefetch: 1024, sha1:" + std::string(40, 'a') + ", http://example.com/p/" +
            std::to_string(n) + ".bin\r\n";
    item += "Post-Action-Shutdown: restart\r\n";
    item += "Action-UI-Short-Description: Updates the package\r\n\r\n";
    for (int line = 0; line < 3 + static_cast<int>(random() % 10); ++line)
        item += "wait /usr/bin/true step " + std::to_string(line) + "\r\n";
    item += "--" + boundary + "--\r\n";
    return item;
}

struct ItemFile {
    std::string path;
    std::string rangesPath;
    std::string bytes;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// Made on first use and never destroyed (the clean-up below reads it at exit).
ItemFile* gItems = nullptr;

const ItemFile& Items() {
    static const ItemFile& items = *(gItems = [] {
        ItemFile& f = *new ItemFile;
        f.path = "/tmp/ziv-action-items-bench-" + std::to_string(::getpid()) + ".zkm";
        f.rangesPath = f.path + ".ranges";
        std::mt19937 random(7);
        std::string ranges;
        for (int n = 0; n < cItems; ++n) {
            const uint32_t start = static_cast<uint32_t>(f.bytes.size());
            f.bytes += Item(random, n);
            const uint32_t end = static_cast<uint32_t>(f.bytes.size());
            f.ranges.emplace_back(start, end);
            ranges += std::to_string(start) + " " + std::to_string(end) + "\n";
            f.bytes += "\r\n";
        }
        WriteFile(f.path, f.bytes);
        WriteFile(f.rangesPath, ranges);
        return &f;
    }());
    return items;
}

void BindEngine() {
    static const bool bound = RawInspectorEvaluator::LoadEngine(FileLocation(ZIV_ENGINE_LIBRARY), "libEngine.so");
    if (!bound) throw std::runtime_error("cannot load " ZIV_ENGINE_LIBRARY);
}

void AgentActionReading(benchmark::State& state) {
    BindEngine();
    const ItemFile& items = Items();
    MessageFile file(nullptr, FileLocation(items.path.c_str()));
    uint64_t fields = 0;
    for (auto _ : state) {
        fields = 0;
        for (const auto& [start, end] : items.ranges) {
            ActionContent content;
            ActionContentFiller filler(content, file, start, end);
            if (content.m_parts.GetLength() != 1) throw std::runtime_error("an item without its action part");
            const ActionContentItem& part = content.m_parts[0];
            ActionData data;
            data.m_parameters.Reset(new ActionParameterTable);
            ActionFieldReceiver receiver(data, true, false);
            MessageMaker messages(receiver);
            LineMaker lines(messages);
            lines.Start();
            lines.Receive(ConstData(items.bytes.data() + start + part.m_start, part.m_end - part.m_start));
            lines.ReceiveEnd();
            fields += data.m_downloads.GetCount() + data.m_parameters->GetCount() + data.m_autorunSeconds / 600;
        }
        benchmark::DoNotOptimize(fields);
    }
    state.counters["items"] = cItems;
    ReportBytes(state, items.bytes.size());
}
BENCHMARK(AgentActionReading)->Unit(benchmark::kMillisecond);

void PythonBytesParser(benchmark::State& state) {
    const ItemFile& items = Items();
    const std::string command =
        "python3 " ZIV_SOURCE_DIR "/bench/action_items_parse.py " + items.path + " " + items.rangesPath;
    for (auto _ : state) {
        std::string answer;
        try {
            answer = CommandOutput(command);
        } catch (const std::runtime_error&) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        double seconds = 0;
        unsigned long parsed = 0;
        if (std::sscanf(answer.c_str(), "%lf %lu", &seconds, &parsed) != 2 || parsed != cItems) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["items"] = cItems;
    ReportBytes(state, items.bytes.size());
}
BENCHMARK(PythonBytesParser)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The item files go when the program ends.
struct Cleanup {
    ~Cleanup() {
        if (!gItems) return;
        std::remove(gItems->path.c_str());
        std::remove(gItems->rangesPath.c_str());
    }
} gCleanup;

}  // namespace
