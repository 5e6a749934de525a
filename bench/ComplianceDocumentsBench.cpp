// The compliance documents: reading a 64 KiB request and writing a response
// of 1,000 items, through the files as the agent does (the response flushed
// and renamed into place) and on bytes in memory, beside Python's
// ElementTree doing the same (bench/compliance_documents.py, its own time;
// goal: at least twice as fast).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/CommandOutput.h"
#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ClientComplianceLocations.h"

namespace {

// One Inputs object feeds all the benchmarks here: its constructor makes the request once, keeps
// it as text for the memory run and writes it to request.xml for the file run and the Python peer.
// The two C++ runs parse that request, pass it to Build and write out the response it returns. The
// Python runs start a script in each iteration and report the seconds it prints.
constexpr uint32_t cItems = 1000;

// __FILE__ is relative to the build directory when ccache rewrote the
// paths (CCACHE_BASEDIR): the build directory holds bench/<program>.
std::string SourceDirectory() {
    std::filesystem::path file = __FILE__;
    if (file.is_relative()) file = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / file;
    // With the build in /src/build and __FILE__ as ../bench/X.cpp, the joined path normalises to
    // /src/bench/X.cpp, and cutting at the last /bench/ leaves /src.
    const std::string text = file.lexically_normal().string();
    return text.substr(0, text.rfind("/bench/"));
}

struct Inputs {
    Inputs() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char name[] = "/tmp/ComplianceDocumentsBench.XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        directory = name;
        // An Open request just under 64 KiB, its URL full of references.
        std::string url = "http://relay.example/content?";
        // The condition tries the URL with one more piece, so the loop ends at the longest URL
        // whose document still fits.
        while (ComplianceRequestDocument(CreateComplianceRequestOpen((url + "a=<1>&b=\"2\";").c_str(), "c.xml", 3))
                   .size() <= cMaxRequestLength) {
            url += "a=<1>&b=\"2\";";
        }
        request = CreateComplianceRequestOpen(url.c_str(), "c.xml", 3);
        requestText = ComplianceRequestDocument(request);
        if (requestText.size() > cMaxRequestLength || requestText.size() < cMaxRequestLength - 64) std::abort();
        FILE* out = std::fopen((directory + "/request.xml").c_str(), "wb");
        std::fwrite(requestText.data(), 1, requestText.size(), out);
        std::fclose(out);
        response.m_progressState = ClientComplianceResponse::cStateComplete;
    }
    // The items do not depend on the request, which is only checked. They are built anew on each
    // call, so building them is part of the time measured.
    ClientComplianceResponse Build(const ClientComplianceRequest& read) const {
        ClientComplianceResponse built(cComplianceTypeProgress);
        built.m_progressState = ClientComplianceResponse::cStateComplete;
        // A parse that lost much of the URL stops the run instead of passing as a fast one.
        if (read.URL.GetLength() < 30000) std::abort();
        for (uint32_t i = 0; i < cItems; ++i) {
            const std::string number = std::to_string(i);
            built.Add(StringPL(("Designator " + number).c_str()), StringPL(("value <" + number + "> & more").c_str()),
                      "A compliance check of the settings", "comment");
        }
        return built;
    }
    std::string directory;
    ClientComplianceRequest request;
    std::string requestText;
    ClientComplianceResponse response{cComplianceTypeProgress};
};

// Built on the first call, which each benchmark makes before its timed loop.
Inputs& TheInputs() {
    static Inputs inputs;
    return inputs;
}

void ComplianceFiles(benchmark::State& state) {
    Inputs& inputs = TheInputs();
    ClientComplianceLocationsOverride locations(inputs.directory.c_str(), inputs.directory.c_str());
    for (auto _ : state) {
        ClientComplianceRequest read;
        if (!ClientComplianceRequestIORead(read)) std::abort();
        ClientComplianceResponseIOWrite(inputs.Build(read));
    }
}
// Wall time, so that waiting for the disk counts too.
BENCHMARK(ComplianceFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void ComplianceMemory(benchmark::State& state) {
    Inputs& inputs = TheInputs();
    for (auto _ : state) {
        ClientComplianceRequest read;
        if (!ParseComplianceRequest(ConstData(inputs.requestText), read)) std::abort();
        benchmark::DoNotOptimize(ComplianceResponseDocument(inputs.Build(read)));
    }
}
BENCHMARK(ComplianceMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void PythonElementTree(benchmark::State& state, const char* mode) {
    Inputs& inputs = TheInputs();
    const std::string command = "python3 " + SourceDirectory() + "/bench/compliance_documents.py " +
                                inputs.directory + "/request.xml " + inputs.directory + " " + std::to_string(cItems) +
                                " 20 " + mode;
    for (auto _ : state) {
        double seconds = 0;
        // CommandOutput throws if the script fails, so only an answer that does not start with a
        // number gets here.
        if (std::sscanf(CommandOutput(command).c_str(), "%lf", &seconds) != 1) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        // In seconds: a printed 0.0125 is reported as 12.5 ms, without the interpreter's start.
        state.SetIterationTime(seconds);
    }
}
void PythonElementTreeFiles(benchmark::State& state) { PythonElementTree(state, "files"); }
void PythonElementTreeMemory(benchmark::State& state) { PythonElementTree(state, "memory"); }
// The fixed count limits how often the interpreter is started, as its start is not in the manual
// time.
BENCHMARK(PythonElementTreeFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PythonElementTreeMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
