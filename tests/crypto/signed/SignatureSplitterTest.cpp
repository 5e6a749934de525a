// The signature splitter's digest feed, which gathers the canonical bytes in
// an area of its own: random lines (empty ones, ones longer than the area),
// LF and CR LF breaks, random chunks, compared with the canonical text made
// here; the content receiver still gets every piece and break, and a second
// part goes to the signature receiver.
#include "crypto/signed/SignatureSplitter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "support/MessageTrace.h"

namespace {

// Records the lines as text with "|" for each break.
class LineRecorder : public LineReceiver {
public:
    std::string text;
    int ends = 0;
    void Receive(ConstData piece) override { text += MakeString(piece); }
    void ReceiveLineBreak(Range<uint32_t>) override { text += '|'; }
    void ReceiveEnd(uint32_t) override { ++ends; }
};

TEST(SignatureSplitter, DigestsTheCanonicalBytesWhateverTheLinesAndChunks) {
    std::mt19937 random(43);
    for (int round = 0; round < 60; ++round) {
        std::string input;
        std::string canonical;
        std::string lines;
        const int count = static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i) {
            const size_t length = random() % 50 == 0 ? SignatureSplitter::cDigestArea + random() % 40000 : random() % 120;
            std::string line(length, ' ');
            for (char& c : line) c = static_cast<char>('a' + random() % 26);
            input += line + (random() % 3 == 0 ? "\n" : "\r\n");
            canonical += line + "\r\n";
            lines += line + "|";
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << input.size() << " bytes");
        std::string digested;
        StringReceiver digests(digested);
        LineRecorder content;
        LineRecorder signatures;
        SignatureSplitter splitter(content, digests, signatures);
        LineMaker maker(splitter);
        maker.Start();
        for (size_t done = 0; done < input.size();) {
            const size_t piece = std::min<size_t>(random() % 3000 + 1, input.size() - done);
            maker.Receive(ConstData(input.data() + done, static_cast<uint32_t>(piece)));
            done += piece;
        }
        maker.ReceiveEnd();
        EXPECT_TRUE(digested == canonical);
        EXPECT_TRUE(content.text == lines);
        EXPECT_EQ(content.ends, 1);

        // The next part is the signature part; the digests hear nothing of it.
        maker.Start();
        maker.Receive(ConstData("signature\r\n"));
        maker.ReceiveEnd();
        EXPECT_TRUE(digested == canonical);
        EXPECT_EQ(signatures.text, "signature|");
    }
}

using testsupport::PlainLines;

// Feeds the input, copied `shift` bytes into a buffer, in chunks of up to
// `most` bytes; returns the digested bytes and the content lines.
std::pair<std::string, std::string> Split(const std::string& input, bool plain, size_t shift, size_t most,
                                          std::mt19937& random) {
    std::string buffer(shift, 'z');
    buffer += input;
    std::string digested;
    StringReceiver digests(digested);
    LineRecorder content;
    SignatureSplitter splitter(content, digests, LineReceiver::ignore);
    PlainLines plainLines(splitter);
    LineMaker maker(plain ? static_cast<LineReceiver&>(plainLines) : splitter);
    maker.Start();
    for (size_t done = 0; done < input.size();) {
        const size_t piece = std::min<size_t>(random() % most + 1, input.size() - done);
        maker.Receive(ConstData(buffer.data() + shift + done, static_cast<uint32_t>(piece)));
        done += piece;
    }
    maker.ReceiveEnd();
    return {digested, content.text};
}

// Long runs of CR LF lines are digested as they stand, slice by slice; a rare
// other break (anywhere, also on a slice edge) sends the rest line by line.
// Both must give what the plain path gives.
TEST(SignatureSplitter, RunsDigestAsThePlainPathDoes) {
    static const char* const rareBreaks[] = {"\n", "\r", "\n\r", "\r\r", "\n\n"};
    std::mt19937 random(61);
    for (int round = 0; round < 40; ++round) {
        std::string input;
        const size_t size = random() % 200000;
        const int rarity = 1 + static_cast<int>(random() % 4000);
        while (input.size() < size) {
            std::string line(random() % 90, ' ');
            for (char& c : line) c = static_cast<char>('a' + random() % 26);
            input += line;
            input += random() % rarity == 0 ? rareBreaks[random() % 5] : "\r\n";
        }
        if (random() % 2) input.insert(0, "\n");
        const size_t shift = random() % 16;
        const size_t most = random() % 2 ? input.size() + 1 : 70000;
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << input.size() << " bytes");
        const auto runs = Split(input, false, shift, most, random);
        const auto plain = Split(input, true, (shift + 3) % 16, most, random);
        EXPECT_TRUE(runs.first == plain.first);
        EXPECT_TRUE(runs.second == plain.second);
    }
}

}  // namespace
