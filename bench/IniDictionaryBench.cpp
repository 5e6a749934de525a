// The configuration file at 100, 1,000, 10,000 and 100,000 dated settings,
// beside two peers on the same file. Python's configparser: reading it,
// looking every setting up, and the save that follows another process's edit
// (the file read again, merged, written to a temporary file, flushed to the
// disk and renamed over the old one); it runs as a child process that times
// its own loop over the same bytes and prints the seconds one operation took;
// its benchmarks report that time (manual time), one child per repetition.
// And for the save, a native reader and writer in this program (NativeSave
// below): the file split into lines, its values' %XX escapes decoded, an
// unordered hash index of section and key, the one changed setting merged,
// the whole file written to a temporary file, flushed, renamed over the old
// one and the directory flushed; it writes the same bytes as the project's
// save, which the benchmark checks once.
//
// The files live on /dev/shm where there is one, so that the disk does not
// hide the work of either side.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/ByteCounter.h"
#include "bench/PairedTiming.h"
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
    static std::string paths[4];
    static std::string texts[4];
    int slot = settings == 100 ? 0 : settings == 1000 ? 1 : settings == 10000 ? 2 : 3;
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


// ---- the native peer --------------------------------------------------------
// A plain native reader and writer of the file: its sections in file order,
// each with its keys and their decoded values, and an unordered index from
// "section:key" to the setting. It reads what the project writes (section
// lines, "name = value" lines, %XX escapes, "" for the empty value) and
// writes the same form.
class NativeSettings {
public:
    // Reads the file at path; false when it cannot be read.
    bool Read(const std::string& path) {
        m_sections.clear();
        m_index.clear();
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat status;
        if (fstat(fd, &status) != 0) {
            close(fd);
            return false;
        }
        std::string text(static_cast<size_t>(status.st_size), '\0');
        size_t got = 0;
        while (got < text.size()) {
            ssize_t n = read(fd, text.data() + got, text.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        close(fd);
        if (got != text.size()) return false;
        m_index.reserve(text.size() / 64);
        std::string_view rest(text);
        while (!rest.empty()) {
            size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            TakeLine(line);
        }
        return true;
    }

    // Sets the value of section:name, adding the setting when it is new.
    void Set(std::string_view section, std::string_view name, std::string_view value) {
        std::string key = IndexKey(section, name);
        auto found = m_index.find(key);
        if (found != m_index.end()) {
            m_sections[found->second.first].keys[found->second.second].second = value;
            return;
        }
        size_t s = 0;
        while (s < m_sections.size() && m_sections[s].name != section) ++s;
        if (s == m_sections.size()) m_sections.push_back({std::string(section), {}});
        m_sections[s].keys.emplace_back(std::string(name), std::string(value));
        m_index.emplace(std::move(key), std::make_pair(s, m_sections[s].keys.size() - 1));
    }

    // The file's text.
    std::string Text() const {
        std::string text;
        text.reserve(m_bytes + 64);
        for (const Section& section : m_sections) {
            if (section.keys.empty()) continue;
            text += "\n[";
            text += section.name;
            text += "]\n";
            for (const auto& [name, value] : section.keys) {
                text += name;
                if (name.size() < 30) text.append(30 - name.size(), ' ');
                text += " = ";
                Encode(value, text);
                text += '\n';
            }
        }
        text += '\n';
        return text;
    }

    // Writes the text to path + ".tmp", flushes it, renames it over path
    // and flushes the directory; false when a step fails.
    bool Save(const std::string& path) const {
        std::string text = Text();
        std::string temporary = path + ".tmp";
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bool good = done == text.size() && fsync(fd) == 0;
        if (close(fd) != 0 || !good || rename(temporary.c_str(), path.c_str()) != 0) return false;
        std::string directory = path.substr(0, path.rfind('/'));
        int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return false;
        fsync(dir);
        close(dir);
        return true;
    }

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };

    static std::string IndexKey(std::string_view section, std::string_view name) {
        std::string key;
        key.reserve(section.size() + 1 + name.size());
        key.append(section).append(1, ':').append(name);
        return key;
    }

    static bool White(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static std::string_view Trim(std::string_view text) {
        while (!text.empty() && White(text.front())) text.remove_prefix(1);
        while (!text.empty() && White(text.back())) text.remove_suffix(1);
        return text;
    }
    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    void TakeLine(std::string_view line) {
        m_bytes += line.size() + 1;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') return;
        if (line[0] == '[') {
            m_sections.push_back({std::string(line.substr(1, line.find(']') - 1)), {}});
            return;
        }
        size_t equals = line.find('=');
        if (equals == std::string_view::npos || m_sections.empty()) return;
        std::string_view name = Trim(line.substr(0, equals));
        std::string_view escaped = Trim(line.substr(equals + 1));
        if (escaped == "\"\"") escaped = {};
        std::string value;
        value.reserve(escaped.size());
        for (size_t i = 0; i < escaped.size(); ++i) {
            int high = 0;
            int low = 0;
            if (escaped[i] == '%' && i + 2 < escaped.size() && (high = Hex(escaped[i + 1])) >= 0 &&
                (low = Hex(escaped[i + 2])) >= 0) {
                value += static_cast<char>(high << 4 | low);
                i += 2;
            } else {
                value += escaped[i];
            }
        }
        Section& section = m_sections.back();
        section.keys.emplace_back(std::string(name), std::move(value));
        m_index.emplace(IndexKey(section.name, name), std::make_pair(m_sections.size() - 1, section.keys.size() - 1));
    }

    static void Encode(const std::string& value, std::string& text) {
        static constexpr char cHex[] = "0123456789ABCDEF";
        if (value.empty()) {
            text += "\"\"";
            return;
        }
        if (value == "''") {
            text += "%27%27";
            return;
        }
        for (char c : value) {
            auto b = static_cast<unsigned char>(c);
            if (b >= 0x21 && b <= 0x7F && b != '%' && b != '"') {
                text += c;
            } else {
                text += '%';
                text += cHex[b >> 4];
                text += cHex[b & 0x0F];
            }
        }
    }

    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::pair<size_t, size_t>> m_index;
    size_t m_bytes = 0;
};

// One save of the peer: the file read, the setting set, the file replaced.
bool NativeSave(const std::string& path, std::string_view section, std::string_view name, std::string_view value) {
    NativeSettings settings;
    if (!settings.Read(path)) return false;
    settings.Set(section, name, value);
    return settings.Save(path);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The registry pointed at a new file of text in the scratch folder, loaded.
std::string ProjectFile(const std::string& name, const std::string& text) {
    std::string path = Scratch().File(name);
    WriteWhole(path, text);
    setenv(cClientConfigPathVariable, path.c_str(), 1);
    unsetenv(cRelayConfigPathVariable);
    ResetConfigurationForTesting();
    ReparseConfigFile();
    return path;
}

// The peer and the project's save, each after the other process's edit, with
// the same change: the same bytes on the disk.
bool SameBytesAsTheProject(int settings, const std::string& text) {
    std::string peer = Scratch().File("check-peer" + std::to_string(settings) + ".ini");
    WriteWhole(peer, text);
    std::string ours = ProjectFile("check-ours" + std::to_string(settings) + ".ini", text);
    std::string section = SettingSection(settings / 2);
    EditAsAnotherProcess(ours, text);
    bool saved = SetRegString(0, section.c_str(), "value", "changed value 100%") &&
                 SetRegString(0, "Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_New", "value", "");
    ResetConfigurationForTesting();
    saved = saved && NativeSave(peer, section, "value", "changed value 100%") &&
            NativeSave(peer, "Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_New", "value", "");
    return saved && ReadWhole(ours) == ReadWhole(peer);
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

// The file of the benchmark's size in text; false (the run stopped) when the
// native peer would not write the project's bytes for it.
bool PeerChecked(benchmark::State& state, std::string& text) {
    int settings = static_cast<int>(state.range(0));
    SettingsFile(settings, &text);
    if (SameBytesAsTheProject(settings, text)) return true;
    state.SkipWithError("the native peer does not write the project's bytes");
    return false;
}

// A setting saved through the registry after another process replaced the
// file: the file is read again, merged into the table, and the table written
// back in full.
void BM_SaveAfterOtherEdit(benchmark::State& state) {
    int settings = static_cast<int>(state.range(0));
    std::string text;
    SettingsFile(settings, &text);
    std::string path = ProjectFile("client" + std::to_string(settings) + ".ini", text);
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

// The native peer's save after the same edit.
void BM_NativeSaveAfterOtherEdit(benchmark::State& state) {
    int settings = static_cast<int>(state.range(0));
    std::string text;
    if (!PeerChecked(state, text)) return;
    std::string path = Scratch().File("native" + std::to_string(settings) + ".ini");
    WriteWhole(path, text);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EditAsAnotherProcess(path, text);
        std::string section = SettingSection(next % settings);
        std::string value = std::to_string(next++);
        state.ResumeTiming();
        if (!NativeSave(path, section, "value", value)) {
            state.SkipWithError("the native save failed");
            break;
        }
    }
}

// The two saves timed in alternation, each after its own file's edit (see
// PairedTiming.h).
void BM_SaveAfterOtherEditBesideNative(benchmark::State& state) {
    int settings = static_cast<int>(state.range(0));
    std::string text;
    if (!PeerChecked(state, text)) return;
    std::string peer = Scratch().File("paired-native" + std::to_string(settings) + ".ini");
    WriteWhole(peer, text);
    std::string ours = ProjectFile("paired-ours" + std::to_string(settings) + ".ini", text);
    int next = 0;
    std::string section;
    std::string value;
    RunPaired(
        state,
        [&] {
            EditAsAnotherProcess(ours, text);
            EditAsAnotherProcess(peer, text);
            section = SettingSection(next % settings);
            value = std::to_string(next++);
        },
        [&] { return SetRegString(0, section.c_str(), "value", value.c_str()); },
        [&] { return NativeSave(peer, section, "value", value); });
    ResetConfigurationForTesting();
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000); }
void PeerSizes(benchmark::internal::Benchmark* b) { Sizes(b->UseManualTime()->Iterations(1)); }

BENCHMARK(BM_Load)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PythonLoad)->Apply(PeerSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUp)->Apply(Sizes);
BENCHMARK(BM_PythonLookUp)->Apply(PeerSizes);
BENCHMARK(BM_SaveAfterOtherEdit)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeSaveAfterOtherEdit)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAfterOtherEditBesideNative)->Apply(Sizes)->UseManualTime()->Unit(benchmark::kMicrosecond);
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
