// Reading a 50 MB multipart message into its part bodies: the MIME reader
// (LineMaker, MessageMaker and MessagePartMaker descending into the parts)
// beside a plain memchr line splitter over the same bytes, and beside
// Python's email.parser.BytesParser, run as a child process that times its
// own parse of the same bytes in memory (bench/multipart_parse.py; reported
// as manual time), and beside a memmem boundary splitter summing the same
// bodies, the strong peer. The reader must run at no less than 5 times
// Python's speed and 0.6 of the memmem splitter's with every body receiver
// the agent's readers use: the *BesideMemmem benchmarks time the reader and
// the memmem splitter in alternation (see PairedTiming.h; "ratio" is the
// reader's speed over the splitter's) with a receiver that takes runs of
// lines (as MessageMaker and MultipartSplitter, the nested readers, do),
// LineReceiver::ignore (the skipped leaf bodies of content files and
// actions) and SignatureRemover (the content part of a signed body); and,
// for reference, with a receiver that takes one line at a time, which no
// body reader of the agent is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "bench/ByteCounter.h"
#include "bench/CommandOutput.h"
#include "bench/PairedTiming.h"
#include "crypto/signed/SignatureRemover.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"

namespace {

constexpr size_t cMessageSize = 50u * 1000 * 1000;

// A message of parts of 2 to 30 KB, text lines of about 70 bytes, CR LF.
const std::string& Message() {
    static const std::string message = [] {
        std::mt19937 random(5);
        std::string m;
        m.reserve(cMessageSize + 65536);
        m += "MIME-Version: 1.0\r\nSubject: site content\r\n"
             "Content-Type: multipart/mixed; boundary=\"==part-boundary-2f8c1d==\"\r\n\r\n"
             "This is a message with several parts.\r\n";
        static const char* const words[] = {"relevance ", "site ", "masthead ", "action ", "download ",
                                            "exists ", "file ", "of ", "version ", "--"};
        while (m.size() < cMessageSize) {
            m += "--==part-boundary-2f8c1d==\r\nContent-Type: text/plain; charset=us-ascii\r\n"
                 "Content-ID: item-" + std::to_string(random()) + "\r\n\r\n";
            const size_t partSize = 2000 + random() % 28000;
            for (size_t written = 0; written < partSize;) {
                std::string line;
                while (line.size() < 60 + random() % 20) line += words[random() % 10];
                line += "\r\n";
                written += line.size();
                m += line;
            }
        }
        m += "--==part-boundary-2f8c1d==--\r\n";
        return m;
    }();
    return message;
}

// Counts the bytes of the part bodies, as a reader that keeps them would see them.
class BodyCounter : public LineReceiver {
public:
    void Receive(ConstData text) override { bytes += text.Length(); }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override { bytes += lineBreak.Length(); }
    void ReceiveLines(ConstData lines, uint32_t) override { bytes += lines.Length(); }
    uint64_t bytes = 0;
};

// The same, a line at a time (the receiver's default cuts runs into lines).
class LineByLineCounter : public LineReceiver {
public:
    void Receive(ConstData text) override { bytes += text.Length(); }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override { bytes += lineBreak.Length(); }
    uint64_t bytes = 0;
};

class PartWalker : public MessagePartReceiver {
public:
    PartWalker() = default;
    explicit PartWalker(LineReceiver& bodies) : m_bodies(&bodies) {}
    LineReceiver& StartBody(uint32_t) override {
        ++parts;
        return m_bodies ? *m_bodies : body;
    }
    bool RecurseStartBody(uint32_t, MIMEType& type) override { return type.IsMultipart(); }
    void RecurseEnd(uint32_t, MIMEType&) override {}
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType) override { return MIMEType(MIMEType::cTextPlain); }
    BodyCounter body;
    uint64_t parts = 0;

private:
    LineReceiver* m_bodies = nullptr;
    DigestSplitterFactory m_factory;
};

void MimeReader(benchmark::State& state) {
    const std::string& message = Message();
    uint64_t parts = 0;
    for (auto _ : state) {
        PartWalker walker;
        MessagePartMaker partMaker(walker);
        MessageMaker maker(partMaker);
        LineMaker lines(maker);
        StartReceiveAndEnd(lines, ConstData(message));
        parts = walker.parts;
        benchmark::DoNotOptimize(walker.body.bytes);
    }
    state.counters["parts"] = static_cast<double>(parts);
    ReportBytes(state, message.size());
}
BENCHMARK(MimeReader)->Unit(benchmark::kMillisecond);

// The line making alone, for reference: what every line reader pays.
void LineMakerAlone(benchmark::State& state) {
    const std::string& message = Message();
    for (auto _ : state) {
        BodyCounter counter;
        LineMaker lines(counter);
        StartReceiveAndEnd(lines, ConstData(message));
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, message.size());
}
BENCHMARK(LineMakerAlone)->Unit(benchmark::kMillisecond);

void MemchrSplitter(benchmark::State& state) {
    const std::string& message = Message();
    for (auto _ : state) {
        uint64_t lines = 0;
        const char* p = message.data();
        const char* const end = p + message.size();
        while (p != end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!lf) break;
            ++lines;
            p = lf + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    ReportBytes(state, message.size());
}
BENCHMARK(MemchrSplitter)->Unit(benchmark::kMillisecond);

// The strong peer: a boundary splitter that finds each "\r\n--" boundary
// with memmem, skips the part's header to its empty line and sums the body
// lengths between delimiters.
// The body bytes between the delimiters; parts counts the bodies.
uint64_t MemmemBodyBytes(const std::string& message, uint64_t& parts) {
    static const std::string delimiter = "\r\n--==part-boundary-2f8c1d==";
    uint64_t bodyBytes = 0;
    parts = 0;
    const char* const end = message.data() + message.size();
    const char* p = static_cast<const char*>(
        ::memmem(message.data(), message.size(), delimiter.data() + 2, delimiter.size() - 2));
    while (p) {
        p += delimiter.size() - 2;
        if (end - p >= 2 && p[0] == '-' && p[1] == '-') break;
        const char* header = static_cast<const char*>(::memmem(p, static_cast<size_t>(end - p), "\r\n\r\n", 4));
        if (!header) break;
        const char* body = header + 4;
        const char* next = static_cast<const char*>(
            ::memmem(body, static_cast<size_t>(end - body), delimiter.data(), delimiter.size()));
        const char* bodyEnd = next ? next : end;
        bodyBytes += static_cast<uint64_t>(bodyEnd - body);
        ++parts;
        p = next ? next + 2 : nullptr;
    }
    return bodyBytes;
}

void MemmemBoundarySplitter(benchmark::State& state) {
    const std::string& message = Message();
    uint64_t parts = 0;
    for (auto _ : state) benchmark::DoNotOptimize(MemmemBodyBytes(message, parts));
    state.counters["parts"] = static_cast<double>(parts);
    ReportBytes(state, message.size());
}
BENCHMARK(MemmemBoundarySplitter)->Unit(benchmark::kMillisecond);

// The reader with every part's body going to `bodies`, beside the memmem
// splitter; both must find the same number of parts.
void ReaderBesideMemmem(benchmark::State& state, LineReceiver& bodies) {
    const std::string& message = Message();
    uint64_t readerParts = 0;
    uint64_t splitterParts = 0;
    RunPaired(
        state, [] {},
        [&] {
            PartWalker walker(bodies);
            MessagePartMaker partMaker(walker);
            MessageMaker maker(partMaker);
            LineMaker lines(maker);
            StartReceiveAndEnd(lines, ConstData(message));
            readerParts = walker.parts;
            return true;
        },
        [&] {
            benchmark::DoNotOptimize(MemmemBodyBytes(message, splitterParts));
            return true;
        });
    if (readerParts != splitterParts) state.SkipWithError("the reader and the splitter found different parts");
    state.counters["parts"] = static_cast<double>(readerParts);
    ReportBytes(state, message.size());
}

void RunsReceiverBesideMemmem(benchmark::State& state) {
    BodyCounter counter;
    ReaderBesideMemmem(state, counter);
    benchmark::DoNotOptimize(counter.bytes);
}
BENCHMARK(RunsReceiverBesideMemmem)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void LineByLineReceiverBesideMemmem(benchmark::State& state) {
    LineByLineCounter counter;
    ReaderBesideMemmem(state, counter);
    benchmark::DoNotOptimize(counter.bytes);
}
BENCHMARK(LineByLineReceiverBesideMemmem)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void IgnoringReceiverBesideMemmem(benchmark::State& state) { ReaderBesideMemmem(state, LineReceiver::ignore); }
BENCHMARK(IgnoringReceiverBesideMemmem)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

// Each body through a SignatureRemover (its first part is the whole body
// here, the remover reset for each) into a receiver of runs.
class RemoverBodies : public LineReceiver {
public:
    void Start(uint32_t position) override {
        m_remover.Reset();
        m_remover.Start(position);
    }
    void Receive(ConstData text) override { m_remover.Receive(text); }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override { m_remover.ReceiveLineBreak(lineBreak); }
    void ReceiveLines(ConstData lines, uint32_t position) override { m_remover.ReceiveLines(lines, position); }
    void ReceiveEnd(uint32_t position) override { m_remover.ReceiveEnd(position); }
    BodyCounter counter;

private:
    SignatureRemover m_remover{counter};
};

void SignatureRemoverBesideMemmem(benchmark::State& state) {
    RemoverBodies bodies;
    ReaderBesideMemmem(state, bodies);
    benchmark::DoNotOptimize(bodies.counter.bytes);
}
BENCHMARK(SignatureRemoverBesideMemmem)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

std::string BenchDirectory() {
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/'));
}

void PythonBytesParser(benchmark::State& state) {
    const std::string path = "/tmp/ziv-multipart-bench-" + std::to_string(::getpid()) + ".eml";
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) throw std::runtime_error("cannot write " + path);
        std::fwrite(Message().data(), 1, Message().size(), out);
        std::fclose(out);
    }
    const std::string command = "python3 " + BenchDirectory() + "/multipart_parse.py " + path;
    for (auto _ : state) {
        std::string answer;
        try {
            answer = CommandOutput(command);
        } catch (const std::runtime_error&) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        double seconds = 0;
        unsigned long leaves = 0;
        if (std::sscanf(answer.c_str(), "%lf %lu", &seconds, &leaves) != 2) {
            state.SkipWithError("python3 did not answer");
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["parts"] = static_cast<double>(leaves);
    }
    std::remove(path.c_str());
    ReportBytes(state, Message().size());
}
BENCHMARK(PythonBytesParser)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
