// The action-script parser over a generated script of 100,000 lines (mixed
// commands, if blocks, createfile bodies, CR LF line ends): reading each
// command, its block control and splitting its argument into tokens, beside
// a plain memchr line splitter over the same bytes; the parser should run
// at no less than a fifth of the splitter's speed. The download pre-pass
// runs over 10,000 and 100,000 lines: its time per line must not grow with
// the script, since taking a line off the front copies nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "actions/items/ActionParameterTable.h"
#include "actions/script/ClientMirrorDownloadActionParser.h"
#include "bench/ByteCounter.h"

namespace {

constexpr uint32_t cScriptLines = 100000;

// Lines of the kinds real scripts hold, about 30 to 90 bytes each.
std::string MakeScript(uint32_t lineCount) {
    std::mt19937 random(11);
    std::string script;
    uint32_t lines = 0;
    uint32_t depth = 0;
    auto line = [&](const std::string& text) {
        script += text;
        script += "\r\n";
        ++lines;
    };
    while (lines < lineCount) {
        const uint32_t n = static_cast<uint32_t>(random());
        switch (n % 12) {
        case 0:
            line("download http://relay.example:52311/files/pkg-" + std::to_string(n % 9973) + ".bin");
            line("continue if {sha1 of file \"pkg.bin\" of folder \"__Download\" = \"0123456789abcdef0123\"}");
            break;
        case 1:
            line("run \"{pathname of file \"setup.sh\" of folder \"__Download\"}\" --quiet --log=/tmp/x");
            break;
        case 2:
            line("setting \"Name" + std::to_string(n % 97) + "\"=\"value\" on \"{now}\" for client");
            break;
        case 3:
            line("// step " + std::to_string(n % 1000) + ": keep the old configuration around");
            break;
        case 4:
            line("  copy \"__Download/pkg.bin\" \"/var/opt/pkg/pkg.bin\"");
            break;
        case 5:
            if (depth < 4) {
                line("if {exists file \"/etc/marker" + std::to_string(n % 5) + "\"}");
                ++depth;
            }
            break;
        case 6:
            if (depth > 0) line(n % 2 ? "else" : "elseif {version of client >= \"6.0\"}");
            break;
        case 7:
            if (depth > 0) {
                line("endif");
                --depth;
            }
            break;
        case 8:
            line("createfile until __END__");
            line("#!/bin/sh");
            line("echo \"configuring " + std::to_string(n % 31) + "\" >> /tmp/log");
            line("__END__");
            break;
        case 9:
            line("download as tool" + std::to_string(n % 50) + ".bin http://relay.example/tools/t.bin");
            break;
        case 10:
            line("parameter \"p" + std::to_string(n % 1000) + "\"=\"value\"");
            break;
        default:
            line("action may require restart");
            break;
        }
    }
    while (depth-- > 0) line("endif");
    return script;
}

const std::string& Script() {
    static const std::string script = MakeScript(cScriptLines);
    return script;
}

// The counter shows the time per line of the script.
void ReportPerLine(benchmark::State& state, uint64_t lines) {
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void MemchrSplitter(benchmark::State& state) {
    const std::string& text = Script();
    uint64_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!lf) lf = end;
            benchmark::DoNotOptimize(p);
            ++lines;
            p = lf + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    ReportBytes(state, text.size());
    ReportPerLine(state, lines);
}
BENCHMARK(MemchrSplitter);

// Conditions alternate by their length, so that both branches are taken.
template <typename Base>
class AlternatingConditions : public Base {
public:
    using Base::Base;
    bool EvaluateCondition(ConstData condition) override { return condition.Length() % 2 == 0; }
};

// What the running action does per line, short of running commands: read
// the command, apply block control, split the argument, take the body of
// a createfile that runs.
void ParserPass(benchmark::State& state) {
    const std::string& text = Script();
    uint64_t lines = 0;
    for (auto _ : state) {
        AlternatingConditions<ActionShellParser> parser;
        ConstData script(text);
        uint32_t lineCount = 0;
        uint64_t tokens = 0;
        while (parser.GetCommand(script)) {
            bool downloadLine = false;
            if (parser.ProcessBlockControl(script, lineCount, downloadLine)) continue;
            for (const char* token = parser.FirstArgumentToken(false); token; token = parser.NextArgumentToken(false)) {
                ++tokens;
            }
            if (parser.GetCommandType() == ActionShellParser::CreateFileUntil) parser.SkipCreateFile(script, lineCount);
        }
        benchmark::DoNotOptimize(tokens);
        lines = parser.GetLineNumber() + 0ull;
    }
    ReportBytes(state, text.size());
    ReportPerLine(state, lines);
}
BENCHMARK(ParserPass);

// The share of reading commands alone (createfile bodies taken, no block
// control, no tokens).
void GetCommandOnly(benchmark::State& state) {
    const std::string& text = Script();
    uint64_t lines = 0;
    for (auto _ : state) {
        ActionShellParser parser;
        ConstData script(text);
        uint32_t lineCount = 0;
        while (parser.GetCommand(script)) {
            if (parser.GetCommandType() == ActionShellParser::CreateFileUntil) parser.SkipCreateFile(script, lineCount);
        }
        lines = parser.GetLineNumber() + 0ull;
    }
    ReportBytes(state, text.size());
    ReportPerLine(state, lines);
}
BENCHMARK(GetCommandOnly);

void DownloadPrePass(benchmark::State& state) {
    const std::string text = MakeScript(static_cast<uint32_t>(state.range(0)));
    uint64_t files = 0;
    for (auto _ : state) {
        ActionParameterTable parameters;
        AlternatingConditions<ClientMirrorDownloadActionParser> parser(parameters);
        DownloadList list;
        WinVersion required;
        parser.BuildMirrorDownloadList(ConstData(text), list, required);
        files = list.GetCount();
        benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = static_cast<double>(files);
    ReportBytes(state, text.size());
    ReportPerLine(state, static_cast<uint64_t>(state.range(0)));
}
BENCHMARK(DownloadPrePass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
