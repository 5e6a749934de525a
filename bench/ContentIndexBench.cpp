// Reading the content files of a site with 10,000 items into the content
// index: each file read from disk by AdviceList::ReadAdviceFile (1024-byte
// chunks through AdviceListMaker) into a MergeAdvisoryReceiver, every item appended to the index with its
// header's attributes and given a notation (written to the file's notation
// file) through a NotationHolder; beside it the bare content-file reader
// (AdviceMaker and DigestReceiver over the bytes in memory, the item id read
// from each header), and Python's email package parsing and walking the same
// files with the same container rules, run as a child process that times its
// own work on the bytes in memory (bench/content_walk.py; manual time). The files come from the test oracle's generator
// (tests/oracles/content_walk.py): groups nested three deep and more, empty
// and signed groups, analyses and actions. Ours must run at no less than 3
// times Python's speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "bench/ByteCounter.h"
#include "bench/CommandOutput.h"
#include "bench/ScratchStorage.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/DigestReceiver.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "foundation/streams/StringReceiver.h"
#include "sites/Site.h"

namespace {

constexpr int cFiles = 10;
constexpr int cItemsPerFile = 530;  // about 1,000 messages per file

std::string SourceDirectory() {
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}


struct SiteFiles {
    std::string directory;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    size_t bytes = 0;

    SiteFiles() {
        directory = "/tmp/ziv-content-bench-" + std::to_string(::getpid());
        CommandOutput("mkdir -p " + directory);
        for (int i = 0; i < cFiles; ++i) {
            const std::string path = directory + "/file" + std::to_string(i) + ".zkm";
            CommandOutput("python3 " + SourceDirectory() + "/tests/oracles/content_walk.py make " +
                          std::to_string(i + 1) + " " + std::to_string(cItemsPerFile) + " > " + path);
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            paths.push_back(path);
            contents.push_back(text.str());
            bytes += contents.back().size();
        }
    }
    ~SiteFiles() { CommandOutput("rm -rf " + directory); }
};

const SiteFiles& Files() {
    static const SiteFiles files;
    return files;
}

// Numbers the messages and reads each one's id, as the index readers do.
class ItemWalker : public DigestReceiver {
public:
    void Start(uint32_t offset) override {
        DigestReceiver::Start(offset);
        ++messages;
    }
    DataReceiver& StartField(uint32_t offset, ConstData name) override {
        if (name == ConstData("x-kestle-id")) return m_id(id);
        return DigestReceiver::StartField(offset, name);
    }
    uint64_t messages = 0;
    std::string id;

private:
    StringReceiver m_id;
};

void ContentFileReader(benchmark::State& state) {
    const SiteFiles& files = Files();
    uint64_t messages = 0;
    for (auto _ : state) {
        ItemWalker walker;
        AdviceMaker maker(walker);
        for (const std::string& content : files.contents) {
            maker.StartFile();
            maker.Receive(ConstData(reinterpret_cast<const byte*>(content.data()),
                                    static_cast<uint32_t>(content.size())));
            maker.EndFile();
        }
        messages = walker.messages;
    }
    state.counters["messages"] = static_cast<double>(messages);
    ReportBytes(state, files.bytes);
}
BENCHMARK(ContentFileReader)->Unit(benchmark::kMillisecond);

// One file merged into the index as gathering does it.
void MergeFile(AdviceList& list, MessageFile& file) {
    NotationHolder holder(file);
    MergeAdvisoryReceiver receiver(holder, list, file);
    if (!list.ReadAdviceFile(receiver)) throw std::runtime_error("reading stopped");
    holder.Commit();
}

void ReadIntoIndex(benchmark::State& state) {
    const SiteFiles& files = Files();
    ScratchStorage storage("ziv-content-index-");
    if (!storage.Ok()) {
        state.SkipWithError("no scratch storage");
        return;
    }
    Site site("S", "http://relay.example/s");
    std::filesystem::create_directories(
        StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
            .FullPathName());
    uint64_t records = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<MessageFile>> contentFiles;
        for (const std::string& path : files.paths) {
            contentFiles.push_back(std::make_unique<MessageFile>(&site, FileLocation(path.c_str())));
            contentFiles.back()->SetFileMissing(false);
        }
        AdviceList& list = AdviceList::TheAdviceList();
        for (auto& file : contentFiles) MergeFile(list, *file);
        records = list.GetLength();
        state.PauseTiming();
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        contentFiles.clear();
        state.ResumeTiming();
    }
    state.counters["messages"] = static_cast<double>(records);
    ReportBytes(state, files.bytes);
}
BENCHMARK(ReadIntoIndex)->Unit(benchmark::kMillisecond);

void PythonEmailWalk(benchmark::State& state) {
    const SiteFiles& files = Files();
    std::string command = "python3 " + SourceDirectory() + "/bench/content_walk.py";
    for (const std::string& path : files.paths) command += " " + path;
    for (auto _ : state) {
        double seconds = 0;
        unsigned long messages = 0;
        const std::string answer = CommandOutput(command);
        if (std::sscanf(answer.c_str(), "%lf %lu", &seconds, &messages) != 2) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["messages"] = static_cast<double>(messages);
    }
    ReportBytes(state, files.bytes);
}
BENCHMARK(PythonEmailWalk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
