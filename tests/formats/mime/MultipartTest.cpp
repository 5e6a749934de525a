#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/streams/LineMaker.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "formats/mime/MultipartMaker.h"
#include "formats/mime/MultipartSplitter.h"
#include "support/MessageTrace.h"
#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TraceLineReceiver;

// Feeds text through a LineMaker into the receiver, cut at the given points.
void Feed(LineReceiver& receiver, const std::string& text, const std::vector<size_t>& cuts = {}) {
    LineMaker lines(receiver);
    lines.Start();
    size_t from = 0;
    for (size_t cut : cuts) {
        lines.Receive(ConstData(text.data() + from, static_cast<uint32_t>(cut - from)));
        from = cut;
    }
    lines.Receive(ConstData(text.data() + from, static_cast<uint32_t>(text.size() - from)));
    lines.ReceiveEnd();
}

std::string Split(const std::string& body, const std::vector<size_t>& cuts = {}, const char* boundary = "b") {
    std::string trace;
    TraceLineReceiver parts(trace);
    MultipartSplitter splitter(parts, ConstData(boundary));
    Feed(splitter, body, cuts);
    return trace;
}

// The same events from MultipartMaker: parts between "part(p)" and "endpart(p)".
class PartTrace : public MultipartReceiver {
public:
    void Start(uint32_t) override {}
    LineReceiver& StartPart(uint32_t position) override {
        trace += "part(" + std::to_string(position) + ")";
        return m_lines;
    }
    void EndPart(uint32_t position) override { trace += "endpart(" + std::to_string(position) + ")"; }
    std::string trace;

private:
    TraceLineReceiver m_lines{trace};
};

std::string Make(const std::string& body, const std::vector<size_t>& cuts = {}) {
    PartTrace parts;
    MultipartMaker maker;
    Feed(maker(ConstData("b"), parts), body, cuts);
    return parts.trace;
}

// MultipartMaker's trace less its part markers: what the splitter reports.
std::string WithoutPartMarkers(const std::string& trace) {
    std::string out;
    for (size_t at = 0; at < trace.size();) {
        const bool marker = trace.compare(at, 5, "part(") == 0 || trace.compare(at, 8, "endpart(") == 0;
        if (!marker) {
            out += trace[at++];
            continue;
        }
        at = trace.find(')', at) + 1;
    }
    return out;
}

struct SplitCase {
    const char* name;
    const char* body;
    const char* parts;
};

const SplitCase cSplitCases[] = {
    {"preamble and epilogue are dropped", "pre\n--b\nx\n--b--\npost", "start(8)[x]end(9)"},
    {"text after the boundary makes a delimiter line", "--bX\na\n--b-\nb\n--b--tail\nz",
     "start(5)[a]end(6)start(12)[b]end(13)"},
    {"other boundaries and prefixes are ordinary lines", "--b\n--a\n--\nx\n--b--", "start(4)[--a]/7-8[--]/10-11[x]end(12)"},
    {"an empty last line stays in the part", "--b\nx\n\n--b--", "start(4)[x]/5-6end(6)"},
    {"a stream ending on a delimiter starts an empty part", "--b\nx\n--b", "start(4)[x]end(5)start(9)end(9)"},
    {"without closing delimiter the last part ends with the stream", "--b\nx\ny\n", "start(4)[x]/5-6[y]/7-8end(8)"},
    {"CR LF breaks", "--b\r\nx\r\n--b\r\n\r\n--b--\r\n", "start(5)[x]end(6)start(13)end(13)"},
    {"case matters", "--B\nx\n--b\ny\n--b--", "start(10)[y]end(11)"},
    {"no delimiter at all", "x\ny", ""},
    {"a delimiter after the closing one is epilogue", "--b\nx\n--b--\n--b\ny", "start(4)[x]end(5)"},
};

TEST(MultipartSplitter, CutsBodiesIntoParts) {
    for (const SplitCase& c : cSplitCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(c.body), c.parts);
        const std::string body = c.body;
        for (size_t cut = 1; cut < body.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(Split(body, {cut}), c.parts);
        }
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < body.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(Split(body, everyByte), c.parts);
    }
}

TEST(MultipartMaker, ReportsTheSamePartsAsTheSplitter) {
    // Random bodies of lines that are, nearly are or are not delimiters.
    static const char* const lines[] = {"--b", "--b--", "--b-", "--bx", "--", "-", "--a", "x", "", "--b--y", "b"};
    static const char* const breaks[] = {"\n", "\r\n", "\r"};
    std::mt19937 random(41);
    for (int n = 0; n < 400; ++n) {
        std::string body;
        for (int i = random() % 8; i > 0; --i) body += std::string(lines[random() % 11]) + breaks[random() % 3];
        if (random() % 2) body += lines[random() % 11];
        SCOPED_TRACE(testsupport::Hex(body));
        std::vector<size_t> cuts;
        for (size_t i = 1; i < body.size(); ++i) {
            if (random() % 3 == 0) cuts.push_back(i);
        }
        const std::string made = Make(body, cuts);
        EXPECT_EQ(WithoutPartMarkers(made), Split(body));
        // Each part is bracketed by its markers, with the part's own positions.
        size_t parts = 0, ends = 0;
        for (size_t at = 0; (at = made.find("endpart(", at)) != std::string::npos; ++at) ++ends;
        for (size_t at = 0; (at = made.find("part(", at)) != std::string::npos; ++at) ++parts;
        EXPECT_EQ(parts, 2 * ends);
    }
}

TEST(MultipartMaker, HidesPreambleAndEpilogue) {
    EXPECT_EQ(Make("pre\n--b\nx\n--b--\npost"), "part(8)start(8)[x]end(9)endpart(9)");
}

TEST(MultipartBoundaryMaker, TellsDelimiterAndClosingLines) {
    struct Probe : MultipartBoundaryReceiver {
        void ReceiveBoundary(Range<uint32_t> r) override { trace += "B" + std::to_string(r.begin) + "-" + std::to_string(r.end); }
        void ReceiveFinalBoundary(Range<uint32_t> r) override {
            trace += "F" + std::to_string(r.begin) + "-" + std::to_string(r.end);
        }
        std::string trace;
    } probe;
    MultipartBoundaryMaker maker;
    Feed(maker(ConstData("b"), probe), "pre\r\n--b\r\nx\r\n--b--\r\n");
    EXPECT_EQ(probe.trace, "B3-10F11-20");
    // A delimiter right after another owns no line break before it: the
    // empty part between them ends where it begins.
    probe.trace.clear();
    Feed(maker(ConstData("b"), probe), "--b\n--b\n--b--");
    EXPECT_EQ(probe.trace, "B0-4B4-8F8-13");
    EXPECT_EQ(Make("--b\n--b\n--b--"), "part(4)start(4)end(4)endpart(4)part(8)start(8)end(8)endpart(8)");
}

TEST(MultipartSplitter, RefusesBoundariesTooLongToMatch) {
    const std::string longest(DelimiterPattern::cMaxBoundaryLength, 'q');
    const std::string tooLong = longest + "q";
    // The longest boundary still splits: every delimiter is told from the closing one.
    const std::string body = "--" + longest + "\nx\n--" + longest + "\ny\n--" + longest + "--\n";
    EXPECT_EQ(Split(body, {}, longest.c_str()), "start(79)[x]end(80)start(160)[y]end(161)");
    MultipartSplitter splitter;
    EXPECT_THROW(splitter(LineReceiver::ignore, ConstData(tooLong)), MultipartBoundaryTooLong);
    EXPECT_THROW(MultipartSplitter(LineReceiver::ignore, ConstData(tooLong)), MultipartBoundaryTooLong);
    MultipartMaker maker;
    EXPECT_THROW(maker(ConstData(tooLong), MultipartReceiver::Ignore()), MultipartBoundaryTooLong);
}

// Walks a message with MessagePartMaker, descending into every multipart,
// and records each leaf's type and body bytes (by the reported positions).
class LeafCollector : public MessagePartReceiver {
public:
    explicit LeafCollector(const std::string& message) : m_message(message) {}
    void Start(uint32_t) override { ++m_open; }
    LineReceiver& StartBody(uint32_t position) override {
        m_bodyStart = position;
        return LineReceiver::ignore;
    }
    void ReceiveEnd(uint32_t position) override {
        --m_open;
        leaves.push_back(m_leafType + ":" + testsupport::HexOrDash(m_message.substr(m_bodyStart, position - m_bodyStart)));
    }
    bool RecurseStartBody(uint32_t, MIMEType& type) override {
        if (type.IsMultipart()) return true;
        m_leafType = Name(type);
        return false;
    }
    void RecurseEnd(uint32_t, MIMEType&) override {
        --m_open;
        ++descents;
    }
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType enclosing) override {
        return MIMEType(enclosing.Code() == MIMEType::cMultipartDigest ? MIMEType::cMessageRFC822 : MIMEType::cTextPlain);
    }

    static std::string Name(MIMEType type) {
        std::string name = MakeString(type.Major().Name()) + "/" + MakeString(type.Name());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }

    std::vector<std::string> leaves;
    int descents = 0;
    int Open() const { return m_open; }
    uint32_t FactoryDepth() const { return m_factory.Depth(); }

private:
    const std::string& m_message;
    DigestSplitterFactory m_factory;
    std::string m_leafType;
    uint32_t m_bodyStart = 0;
    int m_open = 0;
};

std::vector<std::string> Leaves(const std::string& message, const std::vector<size_t>& cuts) {
    LeafCollector collector(message);
    MessagePartMaker parts(collector);
    MessageMaker maker(parts);
    Feed(maker, message, cuts);
    EXPECT_EQ(collector.Open(), 0);
    EXPECT_EQ(parts.Depth(), 0u);
    EXPECT_EQ(collector.FactoryDepth(), 0u);
    return collector.leaves;
}

TEST(MessagePartMaker, SplitsMessagesOfPythonsGeneratorAsItsParserDoes) {
    std::vector<std::string> requests;
    for (int seed = 1; seed <= 60; ++seed) requests.push_back(std::to_string(seed));
    std::string input;
    for (const std::string& seed : requests) input += "multipart " + seed + "\n";
    const testsupport::ProcessResult oracle = testsupport::RunPython("oracles/mime.py", {}, input);
    ASSERT_EQ(oracle.exitCode, 0);
    std::istringstream answers(oracle.output);
    std::mt19937 random(43);
    int nested = 0;
    for (std::string line; std::getline(answers, line);) {
        std::istringstream fields(line);
        std::string messageHex;
        fields >> messageHex;
        const std::string message = testsupport::Unhex(messageHex);
        std::vector<std::string> expected;
        for (std::string leaf; fields >> leaf;) expected.push_back(leaf);
        SCOPED_TRACE(message.substr(0, 200));
        EXPECT_EQ(Leaves(message, {}), expected);
        std::vector<size_t> cuts;
        for (size_t i = 1 + random() % 7; i < message.size(); i += 1 + random() % 13) cuts.push_back(i);
        EXPECT_EQ(Leaves(message, cuts), expected);
        if (message.find("multipart/alternative") != std::string::npos ||
            message.find("multipart/related") != std::string::npos) {
            ++nested;
        }
    }
    EXPECT_GT(nested, 5) << "the fixtures nest multiparts";
}

TEST(MessagePartMaker, GivesDigestPartsTheReceiversDefaultType) {
    const std::string message =
        "Content-Type: multipart/digest; boundary=d\n\n"
        "--d\n\nFrom: a\n\nfirst\n"
        "--d\nContent-Type: text/plain\n\nsecond\n"
        "--d\nContent-Type: multipart/mixed; boundary=\"in\"\n\n--in\n\ninner\n--in--\n"
        "--d--\n";
    const std::vector<std::string> expected = {
        "message/rfc822:" + testsupport::Hex("From: a\n\nfirst"),
        "text/plain:" + testsupport::Hex("second"),
        "text/plain:" + testsupport::Hex("inner"),
    };
    EXPECT_EQ(Leaves(message, {}), expected);
}

TEST(MessagePartMaker, ResetReleasesOpenDescents) {
    const std::string message = "Content-Type: multipart/mixed; boundary=o\n\n--o\nContent-Type: multipart/mixed; boundary=i\n\n--i\n\nx";
    LeafCollector collector(message);
    MessagePartMaker parts(collector);
    MessageMaker maker(parts);
    LineMaker lines(maker);
    lines.Start();
    lines.Receive(ConstData(message));  // the stream stops inside the inner part
    EXPECT_EQ(parts.Depth(), 2u);
    EXPECT_EQ(collector.FactoryDepth(), 2u);
    parts.Reset();
    EXPECT_EQ(parts.Depth(), 0u);
    EXPECT_EQ(collector.FactoryDepth(), 0u);
}

TEST(MessagePartMaker, RefusesANestedBoundaryTooLongToMatch) {
    const std::string message = "Content-Type: multipart/mixed; boundary=" + std::string(77, 'z') + "\n\n--x\n";
    LeafCollector collector(message);
    MessagePartMaker parts(collector);
    MessageMaker maker(parts);
    EXPECT_THROW(Feed(maker, message), MultipartBoundaryTooLong);
    parts.Reset();
    EXPECT_EQ(collector.FactoryDepth(), 0u);
}

}  // namespace
