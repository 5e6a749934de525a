// The configuration file at 100, 1,000 and 10,000 dated settings, beside
// Python's configparser on the same file: reading it, looking every setting
// up, and the save that follows another process's edit (the file read again,
// merged, written to a temporary file, flushed to the disk and renamed over
// the old one). The peer runs as a child process that times its own loop over
// the same bytes and prints the seconds one operation took; its benchmarks
// report that time (manual time), one child per repetition.
//
// The files live on /dev/shm where there is one, so that the disk does not
// hide the work of either side.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ByteCounter.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/configuration/IniDictionary.h"

extern char** environ;

namespace {

std::string SettingSection(int i) {
    return "Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_Area_Setting" + std::to_string(i);
}

OwnedDictionary BusyTable(int settings) {
    OwnedDictionary d(dictionary_new(0));
    for (int i = 0; i < settings; ++i) {
        std::string section = SettingSection(i);
        ini_add_entry(d.get(), section.c_str(), nullptr, nullptr);
        ini_add_entry(d.get(), section.c_str(), "value", std::to_string(i * 37).c_str());
        ini_add_entry(d.get(), section.c_str(), "effective date", "Tue, 15 Dec 2026 13:59:36 +0000");
    }
    return d;
}

std::vector<std::string> ValueKeys(int settings) {
    std::vector<std::string> keys;
    for (int i = 0; i < settings; ++i) keys.push_back(SettingSection(i) + ":value");
    return keys;
}

// A directory of the benchmark's own, removed with its files at exit.
class ScratchDirectory {
public:
    ScratchDirectory() {
        struct stat status;
        std::string pattern = (stat("/dev/shm", &status) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/IniDictionaryBench.XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) std::abort();
        m_path = buffer.data();
    }
    ~ScratchDirectory() {
        for (const std::string& file : m_files) unlink(file.c_str());
        rmdir(m_path.c_str());
    }
    // The path of a file name in the directory, removed at the end.
    std::string File(const std::string& name) {
        std::string path = m_path + "/" + name;
        for (const char* suffix : {"", ".tmp", ".lock", ".other"}) m_files.push_back(path + suffix);
        return path;
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

ScratchDirectory& Scratch() {
    static ScratchDirectory directory;
    return directory;
}

void WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) std::abort();
}

// The file of that many settings, written once; its text in text.
const std::string& SettingsFile(int settings, std::string* text = nullptr) {
    static std::string paths[3];
    static std::string texts[3];
    int slot = settings == 100 ? 0 : settings == 1000 ? 1 : 2;
    if (paths[slot].empty()) {
        texts[slot] = ini_dump_text(BusyTable(settings).get());
        paths[slot] = Scratch().File("settings" + std::to_string(settings) + ".ini");
        WriteWhole(paths[slot], texts[slot]);
    }
    if (text) *text = texts[slot];
    return paths[slot];
}

// Another process's edit: the file replaced by text through a rename, so
// that the file's identity and time change as they do for a real save.
void EditAsAnotherProcess(const std::string& path, const std::string& text) {
    std::string other = path + ".other";
    WriteWhole(other, text);
    if (rename(other.c_str(), path.c_str()) != 0) std::abort();
}

// The peer. Values are left as the file holds them (configparser does not
// decode the escapes, which the project's reader does). A save reads the
// file the other process left, sets one value, writes the whole file to
// "<path>.tmp", flushes it to the disk and renames it over the path; the
// other process's edit between two saves is not timed.
constexpr char cPythonPeer[] = R"(
import configparser, os, sys, time
operation, path, settings = sys.argv[1], sys.argv[2], int(sys.argv[3])
def parser():
    return configparser.ConfigParser(interpolation=None, delimiters=('=',))
def section(i):
    return 'Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_Area_Setting%d' % i
with open(path, 'rb') as f:
    original = f.read()
spent, count = 0.0, 0
if operation == 'load':
    while count == 0 or spent < 0.25:
        start = time.perf_counter()
        p = parser()
        p.read(path)
        spent += time.perf_counter() - start
        count += 1
elif operation == 'lookup':
    p = parser()
    p.read(path)
    names = [section(i) for i in range(settings)]
    while spent < 0.25:
        start = time.perf_counter()
        for name in names:
            p.get(name, 'value')
        spent += time.perf_counter() - start
        count += len(names)
elif operation == 'save':
    while count == 0 or spent < 0.25:
        with open(path + '.other', 'wb') as f:
            f.write(original)
        os.rename(path + '.other', path)
        start = time.perf_counter()
        p = parser()
        p.read(path)
        p.set(section(count % settings), 'value', str(count))
        with open(path + '.tmp', 'w') as f:
            p.write(f)
            f.flush()
            os.fsync(f.fileno())
        os.rename(path + '.tmp', path)
        spent += time.perf_counter() - start
        count += 1
print(spent / count)
)";

// Runs the peer and returns the seconds of one operation.
double RunPythonPeer(const char* operation, const std::string& path, int settings) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string count = std::to_string(settings);
    const char* argv[] = {"python3", "-c", cPythonPeer, operation, path.c_str(), count.c_str(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::strtod(output.c_str(), nullptr);
}

void PeerBenchmark(benchmark::State& state, const char* operation) {
    int settings = static_cast<int>(state.range(0));
    const std::string& path = SettingsFile(settings);
    for (auto _ : state) {
        double seconds = RunPythonPeer(operation, path, settings);
        if (seconds <= 0) {
            state.SkipWithError("python3 configparser peer failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    // The peer leaves the file as it found it apart from one value; the
    // project's benchmarks read it afresh from the original text.
    std::string text;
    SettingsFile(settings, &text);
    WriteWhole(path, text);
}

void BM_Load(benchmark::State& state) {
    std::string text;
    const std::string& path = SettingsFile(static_cast<int>(state.range(0)), &text);
    for (auto _ : state) {
        OwnedDictionary read(ini_load(FileLocation(path.c_str())));
        if (!read) std::abort();
        benchmark::DoNotOptimize(read.get());
    }
    ReportBytes(state, text.size());
}

void BM_PythonLoad(benchmark::State& state) { PeerBenchmark(state, "load"); }

// One look-up per iteration, going round all the settings.
void BM_LookUp(benchmark::State& state) {
    int settings = static_cast<int>(state.range(0));
    OwnedDictionary d(ini_load(FileLocation(SettingsFile(settings).c_str())));
    std::vector<std::string> keys = ValueKeys(settings);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dictionary_get(d.get(), keys[next].c_str()));
        if (++next == keys.size()) next = 0;
    }
}

void BM_PythonLookUp(benchmark::State& state) { PeerBenchmark(state, "lookup"); }

// A setting saved through the registry after another process replaced the
// file: the file is read again, merged into the table, and the table written
// back in full.
void BM_SaveAfterOtherEdit(benchmark::State& state) {
    int settings = static_cast<int>(state.range(0));
    std::string text;
    SettingsFile(settings, &text);
    std::string path = Scratch().File("client" + std::to_string(settings) + ".ini");
    WriteWhole(path, text);
    setenv(cClientConfigPathVariable, path.c_str(), 1);
    unsetenv(cRelayConfigPathVariable);
    ResetConfigurationForTesting();
    ReparseConfigFile();
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EditAsAnotherProcess(path, text);
        std::string section = SettingSection(next % settings);
        std::string value = std::to_string(next++);
        state.ResumeTiming();
        if (!SetRegString(0, section.c_str(), "value", value.c_str())) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    ResetConfigurationForTesting();
}

void BM_PythonSaveAfterOtherEdit(benchmark::State& state) { PeerBenchmark(state, "save"); }

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(10000); }
void PeerSizes(benchmark::internal::Benchmark* b) { Sizes(b->UseManualTime()->Iterations(1)); }

BENCHMARK(BM_Load)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PythonLoad)->Apply(PeerSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUp)->Apply(Sizes);
BENCHMARK(BM_PythonLookUp)->Apply(PeerSizes);
BENCHMARK(BM_SaveAfterOtherEdit)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PythonSaveAfterOtherEdit)->Apply(PeerSizes)->Unit(benchmark::kMicrosecond);

// Writing the table as text alone, without the file.
void BM_WriteTable(benchmark::State& state) {
    OwnedDictionary d = BusyTable(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = ini_dump_text(d.get());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    ReportBytes(state, bytes);
}
BENCHMARK(BM_WriteTable)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
