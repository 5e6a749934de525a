// Reading the content files of a site with 10,000 items: the content-file
// reader (AdviceMaker and DigestReceiver walking every message, the item id
// read from each header) beside Python's email package parsing and walking
// the same files with the same container rules, run as a child process that
// times its own work on the bytes in memory (bench/content_walk.py; manual
// time). The files come from the test oracle's generator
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

#include "bench/ByteCounter.h"
#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/DigestReceiver.h"
#include "foundation/streams/StringReceiver.h"

namespace {

constexpr int cFiles = 10;
constexpr int cItemsPerFile = 1000;

std::string SourceDirectory() {
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}

std::string Run(const std::string& command) {
    std::FILE* child = ::popen(command.c_str(), "r");
    if (!child) throw std::runtime_error("cannot run " + command);
    std::string answer;
    char piece[4096];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, child)) > 0;) answer.append(piece, n);
    if (::pclose(child) != 0) throw std::runtime_error(command + " failed");
    return answer;
}

struct SiteFiles {
    std::string directory;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    size_t bytes = 0;

    SiteFiles() {
        directory = "/tmp/ziv-content-bench-" + std::to_string(::getpid());
        Run("mkdir -p " + directory);
        for (int i = 0; i < cFiles; ++i) {
            const std::string path = directory + "/file" + std::to_string(i) + ".zkm";
            Run("python3 " + SourceDirectory() + "/tests/oracles/content_walk.py make " + std::to_string(i + 1) + " " +
                std::to_string(cItemsPerFile) + " > " + path);
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            paths.push_back(path);
            contents.push_back(text.str());
            bytes += contents.back().size();
        }
    }
    ~SiteFiles() { Run("rm -rf " + directory); }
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

void PythonEmailWalk(benchmark::State& state) {
    const SiteFiles& files = Files();
    std::string command = "python3 " + SourceDirectory() + "/bench/content_walk.py";
    for (const std::string& path : files.paths) command += " " + path;
    for (auto _ : state) {
        double seconds = 0;
        unsigned long messages = 0;
        const std::string answer = Run(command);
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
