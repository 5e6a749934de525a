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

}  // namespace
