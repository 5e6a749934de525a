// LineCutter's CR LF check: the wide path against the byte-by-byte one on
// random text with rare lone breaks, random span edges and alignments,
// and the cases on the edges of a span and of a 64-byte step. Its cutting
// of runs into lines: the mask paths against the line-by-line one, the same
// way.
#include "foundation/streams/LineCutter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

bool Wide(const std::string& s, size_t from, size_t to, size_t shift = 0, bool narrow = false) {
    // Exactly as long as needed, so that a read past the span is caught.
    std::vector<byte> buffer(shift, 'z');
    buffer.insert(buffer.end(), s.begin(), s.end());
    const byte* start = buffer.data() + shift;
    return (narrow ? LineCutter::AllBreaksCRLFNarrow : LineCutter::AllBreaksCRLF)(start, start + from, start + to,
                                                                                start + s.size());
}

bool Plain(const std::string& s, size_t from, size_t to) {
    const byte* start = reinterpret_cast<const byte*>(s.data());
    return LineCutter::AllBreaksCRLFPlain(start, start + from, start + to, start + s.size());
}

TEST(LineCutter, AllBreaksCRLFAtTheEdges) {
    struct Case {
        const char* text;
        size_t from;
        size_t to;
        bool crlf;
    };
    const std::string step(63, 'a');
    const Case cases[] = {
        {"", 0, 0, true},
        {"ab\r\ncd\r\n", 0, 8, true},
        {"\nab", 0, 3, false},       // an LF at the span's start has no CR before it
        {"ab\r", 0, 3, false},       // a CR at the span's end has no LF after it
        {"ab\r\n", 0, 3, true},      // the LF after `to` is inside the span
        {"ab\r\n", 3, 4, true},      // the CR before `from` is too
        {"ab\n\n", 3, 4, false},
        {"a\r\rb", 0, 4, false},
        {"a\n\rb", 0, 4, false},
        {"a\r\nb\nc", 0, 4, true},   // the lone LF lies after `to`
        {"\r", 1, 1, true},          // nothing to check
        {"a\rb\r\n", 2, 5, true},     // the lone CR lies before `from`
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << testing::PrintToString(std::string(c.text)) << " " << c.from << "-"
                                          << c.to);
        const std::string text = c.text;
        EXPECT_EQ(Plain(text, c.from, c.to), c.crlf);
        EXPECT_EQ(Wide(text, c.from, c.to), c.crlf);
        EXPECT_EQ(Wide(text, c.from, c.to, 0, true), c.crlf);
        // The same where the bytes lie on either side of a 64-byte step.
        const std::string longer = step + text;
        EXPECT_EQ(Wide(longer, c.from + step.size(), c.to + step.size()), c.crlf);
        EXPECT_EQ(Wide(longer, 0, c.to + step.size()), Plain(longer, 0, c.to + step.size()));
    }
}

TEST(LineCutter, AllBreaksCRLFAgreesWithThePlainPath) {
    static const char* const rareBreaks[] = {"\n", "\r", "\n\r", "\r\r", "\n\n"};
    std::mt19937 random(83);
    int crlf = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const size_t size = random() % 700;
        const int rarity = 1 + static_cast<int>(random() % 60);
        while (text.size() < size) {
            text += std::string(random() % 40, 'x');
            text += random() % rarity == 0 ? rareBreaks[random() % 5] : "\r\n";
        }
        if (random() % 4 == 0) text.insert(0, "\n");
        const size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        const size_t to = from + random() % (text.size() - from + 1);
        const size_t shift = random() % 64;
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << text.size() << " bytes, " << from << "-"
                                          << to << ", shift " << shift);
        const bool plain = Plain(text, from, to);
        EXPECT_EQ(Wide(text, from, to, shift), plain);
        EXPECT_EQ(Wide(text, from, to, shift, true), plain);
        crlf += plain;
    }
    // Both answers were asked for often.
    EXPECT_GT(crlf, 300);
    EXPECT_LT(crlf, 2700);
}

// Writes down every call: text pieces, breaks with their positions.
class CallLog : public LineReceiver {
public:
    void Receive(ConstData text) override {
        log += "T[" + std::string(reinterpret_cast<const char*>(text.Start()), text.Length()) + "]";
    }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override {
        log += "B" + std::to_string(lineBreak.begin) + "-" + std::to_string(lineBreak.end);
    }
    std::string log;
};

using Cutter = void (*)(ConstData, uint32_t, LineReceiver&);

std::string Cut(Cutter cutter, const std::string& s, size_t shift, uint32_t position) {
    // Exactly as long as needed, so that a read past the run is caught.
    std::vector<byte> buffer(shift, 'z');
    buffer.insert(buffer.end(), s.begin(), s.end());
    CallLog log;
    cutter(ConstData(buffer.data() + shift, static_cast<uint32_t>(s.size())), position, log);
    return log.log;
}

TEST(LineCutter, CutLinesAtTheEdges) {
    struct Case {
        std::string text;
        std::string calls;
    };
    const std::string step(63, 'a');
    const Case cases[] = {
        {"", ""},
        {"ab", "T[ab]"},
        {"ab\r\ncd\n", "T[ab]B2-4T[cd]B6-7"},
        {"\r\r\n\n\r\n", "B0-1B1-3B3-5B5-6"},
        {"a\n\rb", "T[a]B1-3T[b]"},
        // A pair across the first 64-byte step's end, and a lone CR there.
        {step + "\r\nx", "T[" + step + "]B63-65T[x]"},
        {step + "\r", "T[" + step + "]B63-64"},
        {step + "a\n", "T[" + step + "a]B64-65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Cut(LineCutter::CutLinesPlain, c.text, 0, 0), c.calls);
        EXPECT_EQ(Cut(LineCutter::CutLines, c.text, 0, 0), c.calls);
        EXPECT_EQ(Cut(LineCutter::CutLinesNarrow, c.text, 0, 0), c.calls);
    }
}

TEST(LineCutter, CutLinesAgreesWithThePlainPath) {
    static const char* const breaks[] = {"\r\n", "\n", "\r", "\n\r", "\r\r", "\n\n", "\r\n\r"};
    std::mt19937 random(29);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const size_t size = random() % 400;
        const int longest = 1 + static_cast<int>(random() % 90);
        while (text.size() < size) {
            text += std::string(random() % longest, static_cast<char>('a' + random() % 26));
            text += breaks[random() % 7];
        }
        if (random() % 3 == 0) text += std::string(random() % 70, 'e');  // text without a break at the end
        const size_t shift = random() % 64;
        const uint32_t position = static_cast<uint32_t>(random() % 100000);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << text.size() << " bytes, shift " << shift);
        const std::string plain = Cut(LineCutter::CutLinesPlain, text, shift, position);
        EXPECT_EQ(Cut(LineCutter::CutLines, text, shift, position), plain);
        EXPECT_EQ(Cut(LineCutter::CutLinesNarrow, text, shift, position), plain);
    }
}

}  // namespace
