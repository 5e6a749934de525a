/*
 * Checks how text arriving in arbitrary pieces is turned into calls for line text and line breaks,
 * and how those calls become text again with a chosen break. Most tests send input through a
 * LineMaker into a recorder that notes the calls as short events: S for the start, T for text, B
 * for a break's range and E for the end. Since a two-byte break may be split over two pieces, the
 * events of many cuttings are compared with those of the uncut input and with a Python splitter.
 * The flattener tests put a string collector at the end of the chain and compare its text.
 */
#include "foundation/streams/LineFlattener.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

std::string Hex(ConstData data) { return testsupport::Hex(MakeString(data)); }

// Records every call. Events() is the exact call list; Merged() joins the
// text pieces of one line, which is what must not depend on the chunking.
class Recorder : public LineReceiver {
public:
    void Start(uint32_t position) override { Add("S" + std::to_string(position)); }
    void Receive(ConstData text) override {
        // These checks sit in the receiver, so every test that records calls also verifies that
        // the maker sends no empty piece and no CR or LF as text.
        EXPECT_FALSE(text.IsEmpty()) << "empty Receive";
        for (uint32_t i = 0; i < text.Length(); ++i) {
            EXPECT_TRUE(text[i] != '\r' && text[i] != '\n') << "break byte in line text";
        }
        m_calls.push_back("T" + MakeString(text));
        // Only text events begin with 'T', so text is joined to the entry before it unless a
        // start, break or end lies between. The pieces "ab" and "cd" stay "Tab Tcd" in the call
        // list but become the single entry "T61626364" here.
        if (!m_merged.empty() && m_merged.back()[0] == 'T') {
            m_merged.back() += Hex(text);
        } else {
            m_merged.push_back("T" + Hex(text));
        }
    }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override {
        // The end is one past the last break byte: a CR LF at offsets 1 and 2 is written "B1-3".
        Add("B" + std::to_string(lineBreak.begin) + "-" + std::to_string(lineBreak.end));
    }
    void ReceiveEnd(uint32_t position) override { Add("E" + std::to_string(position)); }

    std::string Calls() const { return Join(m_calls); }
    std::string Merged() const { return Join(m_merged); }

private:
    void Add(const std::string& event) {
        m_calls.push_back(event);
        m_merged.push_back(event);
    }
    static std::string Join(const std::vector<std::string>& events) {
        std::string text;
        for (const std::string& event : events) text += (text.empty() ? "" : " ") + event;
        return text;
    }
    std::vector<std::string> m_calls;
    std::vector<std::string> m_merged;
};

// Feeds the input cut at the given offsets (ascending) and returns the record.
Recorder Feed(const std::string& input, const std::vector<size_t>& cuts, uint32_t start = 0) {
    Recorder recorder;
    LineMaker maker(recorder);
    maker.Start(start);
    size_t from = 0;
    for (size_t cut : cuts) {
        // Equal neighbouring cuts, or a cut at 0, send an empty piece, which must leave the events
        // unchanged. A descending cut would make the unsigned difference wrap round.
        maker.Receive(ConstData(input.data() + from, static_cast<uint32_t>(cut - from)));
        from = cut;
    }
    maker.Receive(ConstData(input.data() + from, static_cast<uint32_t>(input.size() - from)));
    maker.ReceiveEnd();
    return recorder;
}

TEST(LineMaker, ReportsTheCallsOfEachCase) {
    struct Case {
        std::vector<std::string> chunks;
        const char* calls;
    };
    // A CR and an LF side by side form one break in either order, but the same byte twice makes
    // two. Pairs are taken from the left: "\n\r\r\n" gives 0-2 and 2-4, while in "a\n\n\rb" the
    // first LF stands alone and the second joins the CR.
    const Case cases[] = {
        {{"a\r", "\nb"}, "S0 Ta B1-3 Tb E4"},
        {{"\n\r\n"}, "S0 B0-2 B2-3 E3"},
        {{"\r\r"}, "S0 B0-1 B1-2 E2"},
        {{"\n\n"}, "S0 B0-1 B1-2 E2"},
        {{"ab"}, "S0 Tab E2"},
        {{""}, "S0 E0"},
        {{}, "S0 E0"},
        {{"x\r"}, "S0 Tx B1-2 E2"},
        {{"x\n", "", "\r", "y"}, "S0 Tx B1-3 Ty E4"},
        {{"ab", "cd\n"}, "S0 Tab Tcd B4-5 E5"},
        {{"\r\n\r\n"}, "S0 B0-2 B2-4 E4"},
        {{"\n\r\r\n"}, "S0 B0-2 B2-4 E4"},
        {{"a\n\n\rb"}, "S0 Ta B1-2 B2-4 Tb E5"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& chunk : c.chunks) joined += chunk;
        SCOPED_TRACE(testing::PrintToString(joined));
        Recorder recorder;
        LineMaker maker(recorder);
        maker.Start();
        for (const std::string& chunk : c.chunks) maker.Receive(ConstData(chunk));
        maker.ReceiveEnd();
        EXPECT_EQ(recorder.Calls(), c.calls);
    }
}

TEST(LineMaker, StartOffsetsEveryPosition) {
    // The 'a' is at 100, CR LF at 101 and 102, 'b' at 103 and the last LF at 104. The cut after
    // two bytes falls inside the CR LF, so the pairing across pieces is tested with an offset too.
    EXPECT_EQ(Feed("a\r\nb\n", {2}, 100).Calls(), "S100 Ta B101-103 Tb B104-105 E105");
    EXPECT_EQ(Feed("", {}, 7).Calls(), "S7 E7");
}

TEST(LineMaker, RestartForgetsAPendingBreak) {
    Recorder recorder;
    LineMaker maker(recorder);
    maker.Start();
    maker.Receive(ConstData("a\r"));
    // Starting again without ReceiveEnd drops the CR held from position 1: neither a break nor an
    // end is reported for it. The LF that follows is then a break of its own at 10-11 instead of
    // the second half of a pair.
    maker.Start(10);
    maker.Receive(ConstData("\nb"));
    maker.ReceiveEnd();
    EXPECT_EQ(recorder.Calls(), "S0 Ta S10 B10-11 Tb E12");
}

// Every way of cutting each input in two and in three, and byte by byte,
// gives the same lines, breaks and positions as the input in one piece.
TEST(LineMaker, EverySplitGivesTheSameLines) {
    const std::string inputs[] = {
        "a\r\nb",
        "\r\n\n\r\r\r\n\n",
        "line one\r\nline two\n\rthree\rfour\n\nfive",
        "\n\r\n\r\n\rx",
        "ab\r\r\ncd\n\n\rend\r",
        "no breaks at all",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        const std::string whole = Feed(input, {}).Merged();
        for (size_t i = 0; i <= input.size(); ++i) {
            ASSERT_EQ(Feed(input, {i}).Merged(), whole) << "cut at " << i;
            // Starting j at i includes an empty middle piece, which may fall between the two bytes
            // of a break. ASSERT stops at the first difference rather than reporting each of the
            // many cuttings.
            for (size_t j = i; j <= input.size(); ++j) {
                ASSERT_EQ(Feed(input, {i, j}).Merged(), whole) << "cuts at " << i << ", " << j;
            }
        }
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < input.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(Feed(input, everyByte).Merged(), whole);
    }
}

// Checks that every input, fed whole and in each of chunkings cuttings made
// by cuts, gives the events of Python's regular-expression splitter.
void ExpectSplitterAgrees(const std::vector<std::string>& inputs, int chunkings,
                          const std::function<std::vector<size_t>(const std::string&)>& cuts) {
    std::string request;
    // Inputs travel as hex because they contain the very line breaks that separate the request's
    // lines. An empty input is an empty line, and a single dot closes the list.
    for (const std::string& input : inputs) request += Hex(ConstData(input)) + "\n";
    request += ".\n";
    const std::vector<std::string> expected =
        testsupport::OracleAnswers("oracles/line_breaks.py", {}, request, inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(Hex(ConstData(inputs[i])));
        EXPECT_EQ(Feed(inputs[i], {}).Merged(), expected[i]);
        // The callback is asked anew in each round, so a random one gives a different cutting
        // every time.
        for (int k = 0; k < chunkings; ++k) EXPECT_EQ(Feed(inputs[i], cuts(inputs[i])).Merged(), expected[i]);
    }
}

// Random texts of a, CR and LF against the independent splitter; each text is
// also fed in random multi-piece chunkings.
TEST(LineMaker, AgreesWithAnIndependentSplitter) {
    std::mt19937 random(20240611);
    const char alphabet[] = {'a', '\r', '\n'};
    std::vector<std::string> inputs;
    for (int n = 0; n < 400; ++n) {
        std::string text(random() % 14, ' ');
        // About two bytes in three are CR or LF, so runs of adjacent breaks, where pairing
        // matters, are common.
        for (char& c : text) c = alphabet[random() % 3];
        inputs.push_back(text);
    }
    ExpectSplitterAgrees(inputs, 5, [&random](const std::string& input) {
        std::vector<size_t> cuts;
        // A step of 0 repeats an offset and so sends an empty piece. The generator is captured by
        // reference, so its state moves on from one cutting to the next.
        for (size_t at = 0; at <= input.size(); at += random() % 4) cuts.push_back(at);
        return cuts;
    });
}

// Lines longer than the 16-byte blocks the break search takes at a time,
// with breaks at every offset within a block.
TEST(LineMaker, AgreesWithAnIndependentSplitterOnLongLines) {
    std::mt19937 random(20261226);
    std::vector<std::string> inputs;
    for (int n = 0; n < 300; ++n) {
        std::string text(random() % 120, 'a');
        for (char& c : text) {
            // One draw decides each byte: 0 gives CR, 1 gives LF, and the other 38 values leave
            // the 'a'. A break therefore comes about every 20 bytes.
            const uint32_t r = random() % 40;
            if (r == 0) c = '\r';
            if (r == 1) c = '\n';
        }
        inputs.push_back(text);
    }
    ExpectSplitterAgrees(inputs, 1, [&random](const std::string& input) {
        std::vector<size_t> cuts;
        // Pieces are 1 to 23 bytes long, so some are shorter than a 16-byte block and some longer.
        for (size_t at = 0; at <= input.size(); at += 1 + random() % 23) cuts.push_back(at);
        return cuts;
    });
}

TEST(LineMaker, WithoutOutputDropsEverything) {
    LineMaker maker;
    // There is nothing to compare here: the run has to get through text and breaks with no
    // receiver connected.
    StartReceiveAndEnd(maker, ConstData("a\r\nb\n"));
    std::string text;
    StringReceiver collector(text);
    LineFlattener flattener;
    LineMaker connected;
    // The calls nest because connecting an output gives back the object itself as a receiver: the
    // maker feeds the flattener, which feeds the collector.
    StartReceiveAndEnd(connected(flattener(LineFlattener::lf, collector)), ConstData("x\r\ny"));
    EXPECT_EQ(text, "x\ny");
}

TEST(LineFlattener, ReplacesEveryBreakWithItsText) {
    struct Case {
        const char* input;
        ConstData lineBreak;
        const char* output;
    };
    const Case cases[] = {
        {"one\ntwo\n\nthree", LineFlattener::crlf, "one\r\ntwo\r\n\r\nthree"},
        {"one\r\ntwo\n\rthree\r", LineFlattener::nothing, "onetwothree"},
        {"a\nb", LineFlattener::space, "a b"},
        {"a\r\nb\r\n", LineFlattener::lf, "a\nb\n"},
        {"a\nb", LineFlattener::cr, "a\rb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The old content must be gone at the end, which shows that the start of a run reaches the
        // collector through the whole chain.
        std::string text = "stale";
        StringReceiver collector(text);
        LineFlattener flattener;
        LineMaker maker(flattener(c.lineBreak, collector));
        StartReceiveAndEnd(maker, ConstData(c.input));
        EXPECT_EQ(text, c.output);
    }
}

TEST(LineFlattener, ForgetsItsOutputAtTheEnd) {
    std::string text;
    StringReceiver collector(text);
    LineFlattener flattener(LineFlattener::lf, collector);
    flattener.Start(0);
    flattener.Receive(ConstData("a"));
    flattener.ReceiveEnd(1);
    // ReceiveEnd has dropped the connection, so this text goes nowhere and the collected string
    // stays "a".
    flattener.Receive(ConstData("lost"));
    EXPECT_EQ(text, "a");
}

}  // namespace
