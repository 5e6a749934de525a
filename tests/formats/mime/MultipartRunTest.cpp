// Runs of whole lines (LineReceiver::ReceiveLines) against the plain path
// they stand in for: LineMaker, MultipartSplitter and MessageMaker must give
// the same events whether runs reach them or only single lines do, for any
// chunking and any alignment of the bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/streams/LineCutter.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/DigestSplitterFactory.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessagePartMaker.h"
#include "formats/mime/MultipartSplitter.h"
#include "support/MessageTrace.h"

namespace {

using testsupport::TraceLineReceiver;

using testsupport::PlainLines;

// Feeds the text, copied `shift` bytes into a buffer, in chunks cut at random.
void Feed(LineReceiver& receiver, const std::string& text, std::mt19937& random, size_t shift) {
    // The filler only moves the text to another alignment and is never sent. The pointer is taken
    // after the append, which may move the buffer.
    std::string buffer(shift, 'z');
    buffer += text;
    const char* const start = buffer.data() + shift;
    LineMaker lines(receiver);
    lines.Start();
    size_t from = 0;
    while (from < text.size()) {
        // One chunk in four has 1 to 4 bytes, which often cuts within a break or a delimiter; the
        // others can be as long as the text, so that whole runs of lines occur too. The length is
        // at least 1, so the loop always advances.
        const size_t most = random() % 4 == 0 ? 4 : text.size();
        const size_t length = std::min(text.size() - from, 1 + random() % most);
        lines.Receive(ConstData(start + from, static_cast<uint32_t>(length)));
        from += length;
    }
    lines.ReceiveEnd();
}

// Lines drawn from a pool that holds delimiter look-alikes, joined by every
// kind of break.
std::string RandomText(std::mt19937& random, const std::vector<std::string>& pool, size_t lineCount) {
    // CR LF stands three times among six, making it half of all breaks. Next to pool entries such
    // as "\r" or an empty line, the breaks also run together into longer sequences that have to be
    // paired up the same way on both paths.
    static const char* const breaks[] = {"\r\n", "\n", "\r", "\n\r", "\r\n", "\r\n"};
    std::string text;
    for (size_t i = 0; i < lineCount; ++i) {
        text += pool[random() % pool.size()];
        text += breaks[random() % 6];
    }
    if (random() % 3 == 0) text += pool[random() % pool.size()];  // a last line without a break
    return text;
}

// Holds delimiters and near misses for the boundaries b and ==q==, and a bare "--" that matters
// for the empty boundary. The Content-Type lines can open further multiparts when they fall into a
// part's header, one of them with the same boundary b as the outer message.
const std::vector<std::string>& BodyLines() {
    static const std::vector<std::string> pool = {
        "", "text of a line", "-", "--", "--b", "--b--", "--b trailing", "--bx", "x--b", "--b-", " --b",
        "--==q==", "--==q==--", "a--==q==", "Content-Type: multipart/mixed; boundary=\"==q==\"",
        "Content-Type: multipart/mixed; boundary=b", "Content-Type: text/plain", "\r", "\n",
    };
    return pool;
}

// Records a walk of MessagePartMaker: each message, body, descent and end.
class WalkTrace : public MessagePartReceiver {
public:
    void Start(uint32_t position) override { trace += "msg(" + std::to_string(position) + ")"; }
    LineReceiver& StartBody(uint32_t position) override {
        trace += "body(" + std::to_string(position) + ")";
        return m_lines;
    }
    void ReceiveEnd(uint32_t position) override { trace += "end(" + std::to_string(position) + ")"; }
    // Multiparts are descended into and closed with "up"; other entities get a body and close with
    // "end".
    bool RecurseStartBody(uint32_t, MIMEType& type) override { return type.IsMultipart(); }
    void RecurseEnd(uint32_t position, MIMEType&) override { trace += "up(" + std::to_string(position) + ")"; }
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return m_factory; }
    MIMEType DefaultPartType(MIMEType) override { return MIMEType(MIMEType::cTextPlain); }
    std::string trace;

private:
    // Writes into the same string as the walk, so the order of lines and structural events is
    // compared as well.
    TraceLineReceiver m_lines{trace};
    DigestSplitterFactory m_factory;
};

std::string Walk(const std::string& message, bool plain, std::mt19937& random, size_t shift) {
    WalkTrace walk;
    MessagePartMaker parts(walk);
    MessageMaker maker(parts);
    PlainLines plainLines(maker);
    try {
        // The cast gives both branches one type; PlainLines wraps the maker instead of replacing
        // it, so the same maker does the work either way.
        Feed(plain ? static_cast<LineReceiver&>(plainLines) : maker, message, random, shift);
    } catch (const std::exception& e) {
        // Appended to the events so far: both paths must fail after the same event and with the
        // same message, not merely both fail.
        walk.trace += std::string("throw ") + e.what();
    }
    return walk.trace;
}

TEST(LineRuns, LineMakerGivesTheSameLinesAsThePlainPath) {
    const std::vector<std::string> pool = {"", "a", "bc", "\r", "\n", "\r\n", "\n\r", "\r\r", "\n\n", "text"};
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const std::string text = RandomText(random, pool, random() % 40);
        std::string runs, plain;
        TraceLineReceiver runTrace(runs), plainTrace(plain);
        PlainLines plainLines(plainTrace);
        Feed(runTrace, text, random, random() % 16);
        // Continues the generator where the first Feed left it, so the two paths see different
        // cuts and alignments of the same text.
        Feed(plainLines, text, random, random() % 16);
        EXPECT_EQ(runs, plain);
    }
}

// Breaks are paired from the left: in "a\n\r\nb" the LF CR is one break and the last LF another,
// so the whole lines end at 4 and the last break has length 1. Two CRs are two breaks.
TEST(LineRuns, CutterHelpersAgreeWithGreedyPairing) {
    struct Case {
        const char* text;
        size_t wholeLinesEnd;
        uint32_t lastBreak;
    };
    const Case cases[] = {
        {"a\r\nb", 3, 2}, {"a\n\r\nb", 4, 1}, {"a\r\rb", 3, 1}, {"a\n\rb", 3, 2}, {"ab", 0, 0}, {"a\r\n", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ConstData text(c.text);
        const byte* end = LineCutter::WholeLinesEnd(text.Start(), text.End());
        EXPECT_EQ(static_cast<size_t>(end - text.Start()), c.wholeLinesEnd);
        // WholeLinesEnd gives 0 for "a\r\n" because the break touches the end of the data. The
        // text's own end is then used, so that the last break is still measured, here as 2.
        const byte* linesEnd = c.wholeLinesEnd ? end : text.End();
        EXPECT_EQ(LineCutter::LastBreakLength(text.Start(), linesEnd), c.lastBreak);
    }
}

TEST(LineRuns, MultipartSplitterGivesTheSamePartsAsThePlainPath) {
    // The empty boundary leaves just "--" as the delimiter prefix, which many pool lines start
    // with.
    for (const char* boundary : {"b", "==q==", ""}) {
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(std::string(boundary) + " " + std::to_string(seed));
            // The seed fixes the text, the cuts and the shifts, so the trace message is enough to
            // replay a failure.
            std::mt19937 random(seed);
            const std::string body = RandomText(random, BodyLines(), random() % 60);
            std::string runs, plain;
            TraceLineReceiver runTrace(runs), plainTrace(plain);
            MultipartSplitter runSplitter(runTrace, ConstData(boundary));
            MultipartSplitter plainSplitter(plainTrace, ConstData(boundary));
            PlainLines plainLines(plainSplitter);
            Feed(runSplitter, body, random, random() % 16);
            Feed(plainLines, body, random, random() % 16);
            EXPECT_EQ(runs, plain);
        }
    }
}

TEST(LineRuns, NestedMessagesWalkAsOnThePlainPath) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::string message = "Subject: x\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
        message += RandomText(random, BodyLines(), random() % 120);
        const size_t shift = random() % 16;
        // Separate generators keep the cuts of one walk independent of the other's, however many
        // numbers each draws.
        std::mt19937 runCuts(seed * 7), plainCuts(seed * 11);
        const std::string runs = Walk(message, false, runCuts, shift);
        // Adding 5 modulo 16 makes the two alignments differ for every shift: 0 pairs with 5, and
        // 12 with 1.
        const std::string plain = Walk(message, true, plainCuts, (shift + 5) % 16);
        EXPECT_EQ(runs, plain);
    }
}

}  // namespace
