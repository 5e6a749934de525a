// ZIVClientUI taking an InitializationInfo with 1.5 MiB of support files
// (parse, Base64 decoding, files written into its base directory) beside
// the same work by the peers: libxml2's xmlReadMemory of the same document
// and "base64 -d" of the same contents into files of the same folder.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "bench/CommandOutput.h"
#include "bench/SupportFiles.h"
#include "notifyui/dispatch/ClientMessages.h"
#include "notifyui/frame/ClientUIState.h"
#include "uilink/messages/InitializationInfo.h"

namespace {

constexpr uint32_t cSupportFileCount = 12;
constexpr uint32_t cSupportFileSize = 128 * 1024;  // 12 x 128 KiB = 1.5 MiB

struct Fixture {
    std::string folder;    // the base directory both write into
    std::string document;  // the agent's whole document
    std::string contentFiles;  // the Base64 contents, one file each, for the peer
};

// Built on the first call and shared by both benchmarks. Each calls it before its timing loop, so
// the setup stays out of the measured time.
const Fixture& TheFixture() {
    static const Fixture fixture = [] {
        std::setlocale(LC_ALL, "C.UTF-8");
        Fixture made;
        // mkdtemp overwrites the six X's in place, so afterwards folder holds the real name that
        // every later path is built from.
        made.folder = "/tmp/InitializationInfoTakeBenchXXXXXX";
        if (!mkdtemp(made.folder.data())) std::abort();
        const std::set<FileLocation> files =
            WriteSupportFiles(made.folder, cSupportFileCount, cSupportFileSize, "source", ".bin");
        InitializationInfo info(files, FileLocation((made.folder + "/ui").c_str()), TimeInterval::Seconds(1800),
                                NullOr<TimeObject>(), HistoryMode::UI, NullOr<TimeInterval>(), HistoryMode::All,
                                NullOr<TimeInterval>(), BalloonMode::HalfBalloon, TrayMode::OffersTray, false, true,
                                false, true, false);
        const AutoUString<UTF8> text = ConvertToXML(info);
        made.document.assign(reinterpret_cast<const char*>(text.Begin()), text.Length());
        // The index ties each content to its file: entry 0 goes to content0.b64. contentFiles
        // grows to " 0 1 2" and so on up to 11, its leading space letting it follow "for i in"
        // directly.
        for (size_t i = 0; i < info.m_supportFiles.size(); ++i) {
            const std::string path = made.folder + "/content" + std::to_string(i) + ".b64";
            // The temporary stream closes at the end of the statement, so the file is complete
            // before a child process reads it.
            std::ofstream(path, std::ios::binary) << info.m_supportFiles[i].m_content;
            made.contentFiles.push_back(' ');
            made.contentFiles.append(std::to_string(i));
        }
        // The scratch folder goes when the benchmark ends.
        static std::string remove;
        // Static because the captureless exit handler can reach it no other way. It is constructed
        // before atexit is called, so it is destroyed only after the handler has run.
        remove = "rm -rf '" + made.folder + "'";
        std::atexit([] {
            if (system(remove.c_str()) != 0) std::abort();
        });
        return made;
    }();
    return fixture;
}

void BM_ClientUITakesInitializationInfo(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    for (auto _ : state) {
        ClientUIStateScope scope;
        // A fresh copy for each message; allocating and filling it counts in the measured time.
        UTF8::Unit* owned = new UTF8::Unit[fixture.document.size() + 1];
        std::copy(fixture.document.begin(), fixture.document.end(), owned);
        UIMessage message(0, AutoUString<UTF8>(owned, owned + fixture.document.size()));
        ClientUIState::The().readQ.WriteMessage(message);
        ProcessMessagesFromClient();
        if (!ClientUIState::The().initialized) state.SkipWithError("InitializationInfo not taken");
    }
    // Counts the document's bytes, not the decoded ones. Base64 turns each 131072-byte file into
    // at least 174764 characters, so twelve make about 2 MiB for 1.5 MiB of content.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture.document.size()));
}
BENCHMARK(BM_ClientUITakesInitializationInfo)->Unit(benchmark::kMillisecond);

void BM_LibXml2ReadMemoryAndBase64Decode(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    // Runs unchanged on every pass: mkdir -p accepts an existing peer folder and > truncates the
    // earlier output.
    const std::string decode = "cd '" + fixture.folder + "' && mkdir -p peer && for i in" + fixture.contentFiles +
                               "; do base64 -d content$i.b64 > peer/file$i; done";
    for (auto _ : state) {
        xmlDocPtr document = xmlReadMemory(fixture.document.data(), static_cast<int>(fixture.document.size()),
                                           "InitializationInfo.xml", nullptr, XML_PARSE_HUGE);
        if (!document) state.SkipWithError("libxml2 refused the document");
        // Also reached after a refused parse, as xmlFreeDoc accepts null.
        xmlFreeDoc(document);
        // The measured time includes starting the child processes, one base64 for each file.
        CommandOutput(decode);
    }
    // The same byte count as the client's benchmark, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture.document.size()));
}
BENCHMARK(BM_LibXml2ReadMemoryAndBase64Decode)->Unit(benchmark::kMillisecond);

}  // namespace
