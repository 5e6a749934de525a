/*
 * Compares a percent-encoder and a percent-decoder with a Python script, and fixes by hand what
 * they do when input or output ends inside an escape. Both coders keep the unfinished part of an
 * escape between calls, so a complete run feeds all the input and then calls Flush for as long as
 * HasPending is true. The chunked runner follows this order with several pairs of input and output
 * sizes, and the joined result must not depend on them.
 */
#include "foundation/streams/URLDecoder.h"
#include "foundation/streams/URLEncoder.h"
#include "foundation/bytes/Ascii.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::Hex;
using testsupport::Unhex;

std::string Members(const ByteSet& set) {
    std::string members;
    // The counter is an int because a byte would wrap from 255 to 0 and never reach 256.
    for (int b = 0; b < 256; ++b)
        if (set.Contains(static_cast<byte>(b))) members += static_cast<char>(b);
    return members;
}

// The oracle's answers for a batch of inputs, one per line.
std::vector<std::string> Oracle(const std::vector<std::string>& args, const std::vector<std::string>& inputs) {
    std::vector<std::string> answers = testsupport::OracleLines("oracles/percent.py", args, inputs);
    // Answers come back as hex, since the coded text may hold any byte, line breaks included.
    for (std::string& answer : answers) answer = Unhex(answer);
    return answers;
}

// Runs a coder over the input cut into pieces of inChunk bytes, with output
// areas of outChunk bytes, then flushes it through areas of that size.
template <typename Coder>
std::string RunChunked(Coder& coder, const std::string& input, size_t inChunk, uint32_t outChunk) {
    std::string output;
    // The same area serves every call, so the output is copied into the string before the next
    // call overwrites it. Both sizes must be at least 1, or the loops below would not end.
    std::vector<byte> area(outChunk);
    for (size_t at = 0; at < input.size(); at += inChunk) {
        const size_t piece = std::min(inChunk, input.size() - at);
        ConstBuffer in(ConstData(input.data() + at, static_cast<uint32_t>(piece)));
        // The next piece is offered only once this one is taken; a pending
        // escape may cross into it.
        while (!in.Exhausted()) {
            Buffer out(Data(area.data(), outChunk));
            coder(in, out);
            output += MakeString(out.Used());
        }
    }
    // Several rounds may be needed. With one-byte areas, the encoder's "/" leaves '2' and 'f' to
    // be flushed after its '%'; the decoder's trailing "%4" is written out as it stands, also one
    // byte at a time.
    while (coder.HasPending()) {
        Buffer out(Data(area.data(), outChunk));
        coder.Flush(out);
        output += MakeString(out.Used());
    }
    return output;
}

struct Cut {
    size_t inChunk;
    uint32_t outChunk;
};
// The first pair handles each input in one go, as even all 256 bytes encode to at most 768. The
// small uneven pairs make the input and output boundaries fall at different places within the
// three-byte escapes.
const Cut cCuts[] = {{1000, 1000}, {1, 1000}, {1000, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 4}, {7, 3}};

std::vector<std::string> RandomInputs(const std::string& alphabet, uint32_t seed, int count) {
    std::mt19937 random(seed);
    // The empty input always comes first, so the result holds count + 1 texts; the random ones are
    // 0 to 23 bytes long.
    std::vector<std::string> inputs = {""};
    for (int i = 0; i < count; ++i) {
        std::string text;
        const size_t length = random() % 24;
        for (size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        inputs.push_back(text);
    }
    return inputs;
}

std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

TEST(URLEncoderTest, AgreesWithPythonQuoteForEveryClass) {
    struct Named {
        const char* name;
        const ByteSet& set;
    } classes[] = {
        {"Unreserved", URLEncoder::Unreserved()},
        {"PChar", URLEncoder::PChar()},
        {"PCharNoColon", URLEncoder::PCharNoColon()},
        {"UricNoSlash", URLEncoder::UricNoSlash()},
        {"Uric", URLEncoder::Uric()},
        {"Regname", URLEncoder::Regname()},
        {"UserInfo", URLEncoder::UserInfo()},
        {"RelSegment", URLEncoder::RelSegment()},
        {"RelPChar", URLEncoder::RelPChar()},
        {"RelSegmentPlusPercent", URLEncoder::RelSegmentPlusPercent()},
        {"RelPCharPlusPercent", URLEncoder::RelPCharPlusPercent()},
        {"PlainTextNoPercent", URLEncoder::PlainTextNoPercent()},
    };
    std::vector<std::string> inputs = RandomInputs(AllBytes(), 1, 60);
    inputs.push_back(AllBytes());
    // The encoder doesn't recognise escapes already present: "%41" becomes "%2541" for a set
    // without '%' and stays as it is for a set that contains it.
    inputs.push_back("a b/c?d=e&f#g%41~");
    for (const auto& named : classes) {
        SCOPED_TRACE(named.name);
        // The script is told the members of the very set under test, so this compares the encoding
        // but would not notice a wrong member. The contents of the sets are checked in the next
        // test.
        const std::vector<std::string> expected = Oracle({"quote", Hex(Members(named.set))}, inputs);
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(Hex(inputs[i]));
            // A member of the set counts one byte and any other byte three.
            EXPECT_EQ(URLEncoder::EncodedLength(ConstData(inputs[i]), named.set), expected[i].size());
            for (const Cut& cut : cCuts) {
                SCOPED_TRACE(std::to_string(cut.inChunk) + "/" + std::to_string(cut.outChunk));
                URLEncoder encoder(named.set);
                EXPECT_EQ(RunChunked(encoder, inputs[i], cut.inChunk, cut.outChunk), expected[i]);
            }
        }
    }
}

TEST(URLEncoderTest, ClassesHoldTheirCharacters) {
    struct Row {
        const ByteSet& set;
        const char* others;
    } rows[] = {
        {URLEncoder::Unreserved(), "!'()*-._~"},
        {URLEncoder::PChar(), "!$&'()*+,-.:=@_~"},
        {URLEncoder::PCharNoColon(), "!$&'()*+,-.=@_~"},
        {URLEncoder::UricNoSlash(), "!$&'()*+,-.:;=?@_~"},
        {URLEncoder::Uric(), "!$&'()*+,-./:;=?@_~"},
        {URLEncoder::Regname(), "!$&'()*+,-.:;=@_~"},
        {URLEncoder::UserInfo(), "!$&'()*+,-.:;=_~"},
        {URLEncoder::RelSegment(), "!$&'()*+,-.;=@_~"},
        {URLEncoder::RelPChar(), "!$&'()*+,-.=@_~"},
        {URLEncoder::RelSegmentPlusPercent(), "!$%&'()*+,-.;=@_~"},
        {URLEncoder::RelPCharPlusPercent(), "!$%&'()*+,-.=@_~"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.others);
        // Comparing whole sets catches a surplus member as well as a missing one. Letters and
        // digits belong to each of these classes, so the rows list just the other characters.
        EXPECT_EQ(row.set, Ascii::Alphanumeric() | ByteSet(ConstData(row.others)));
    }
    const ByteSet& plain = URLEncoder::PlainTextNoPercent();
    EXPECT_TRUE(plain.Contains(' '));
    EXPECT_TRUE(plain.Contains('~'));
    EXPECT_FALSE(plain.Contains('%'));
    EXPECT_FALSE(plain.Contains(0x7F));
    EXPECT_FALSE(plain.Contains(0x1F));
    // The characters 0x20 to 0x7E are 95, and leaving out '%' makes 94.
    EXPECT_EQ(plain.Count(), 94u);
}

TEST(URLEncoderTest, EscapesAreLowerCaseAndEmptySetEncodesAll) {
    const ByteSet none;
    URLEncoder encoder(none);
    byte area[16];
    Buffer out(Data(area, 16u));
    // The literal is split because a \x escape takes all hex digits that follow, so the 'a' would
    // otherwise become part of it.
    encoder(ConstData(" \xe9" "a"), out);
    EXPECT_EQ(MakeString(out.Used()), "%20%e9%61");
    EXPECT_FALSE(encoder.HasPending());
    EXPECT_EQ(URLEncoder::EncodedLength(ConstData("ab c"), URLEncoder::Unreserved()), 6u);
    EXPECT_EQ(URLEncoder::EncodedLength(ConstData(""), none), 0u);
}

TEST(URLEncoderTest, PendingEscapeWaitsForRoom) {
    URLEncoder encoder(URLEncoder::Unreserved());
    ConstBuffer in(ConstData("/x"));
    byte area[2];
    Buffer out(Data(area, 2u));
    encoder(in, out);  // '%' and '2' fit, 'f' waits
    EXPECT_EQ(MakeString(out.Used()), "%2");
    EXPECT_TRUE(encoder.HasPending());
    // The '/' counts as read although its escape is unfinished: the encoder holds the 'f', and
    // only "x" is left in the input.
    EXPECT_EQ(in.UnreadLength(), 1u);
    out.Rewind();
    encoder(in, out);  // the escape is finished first
    EXPECT_EQ(MakeString(out.Used()), "fx");
    EXPECT_FALSE(encoder.HasPending());
    // A full output at the call: nothing is written and nothing thrown.
    Buffer full(Data(area, 0u));
    ConstBuffer more(ConstData("y"));
    encoder(more, full);
    // With nothing pending and no room, the 'y' must stay unread, as the caller would otherwise
    // lose it.
    EXPECT_EQ(more.UnreadLength(), 1u);
}

TEST(URLEncoderTest, IsEncoded) {
    // A '%' that begins an escape is accepted although Unreserved doesn't contain it, while a bare
    // space is not.
    EXPECT_TRUE(URLEncoder::IsEncoded(ConstData("a%20b"), URLEncoder::Unreserved()));
    EXPECT_FALSE(URLEncoder::IsEncoded(ConstData("a b"), URLEncoder::Unreserved()));
    EXPECT_TRUE(URLEncoder::IsEncoded(ConstData(""), ByteSet()));
}

TEST(URLDecoderTest, AgreesWithPythonUnquote) {
    // Four of the 32 characters are '%', and most others are hex digits, so whole, cut and
    // malformed escapes all turn up often.
    std::vector<std::string> inputs = RandomInputs("%%%%0123456789abcdefABCDEFgGz+ \xe9", 2, 300);
    const char* edges[] = {"%41%4", "%zz", "100%", "%4", "%", "%%41", "%4%41", "%4g", "a+b", "%%", "%7e%7E",
                           "%g1", "%e9", "%0", "%00x"};
    for (const char* edge : edges) inputs.push_back(edge);
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The split literal keeps "\0" and "1" from being read together as one octal escape.
    inputs.push_back(std::string("%\0" "1", 3));
    const std::vector<std::string> expected = Oracle({"unquote"}, inputs);
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i]);
        for (const Cut& cut : cCuts) {
            SCOPED_TRACE(std::to_string(cut.inChunk) + "/" + std::to_string(cut.outChunk));
            URLDecoder decoder;
            EXPECT_EQ(RunChunked(decoder, inputs[i], cut.inChunk, cut.outChunk), expected[i]);
        }
    }
}

TEST(URLDecoderTest, CutEscapeIsHeldUntilFlush) {
    URLDecoder decoder;
    byte area[8];
    Buffer out(Data(area, 8u));
    decoder(ConstData("a%41%4"), out);
    EXPECT_EQ(MakeString(out.Used()), "aA");  // without Flush the cut escape is not written
    EXPECT_TRUE(decoder.HasPending());
    // The output was not rewound, so the two held bytes are added after "aA".
    decoder.Flush(out);
    EXPECT_EQ(MakeString(out.Used()), "aA%4");
    EXPECT_FALSE(decoder.HasPending());
    decoder.Flush(out);  // each byte once
    EXPECT_EQ(MakeString(out.Used()), "aA%4");
}

TEST(URLDecoderTest, EscapeCompletedByTheNextInput) {
    URLDecoder decoder;
    byte area[4];
    Buffer out(Data(area, 4u));
    decoder(ConstData("x%4"), out);
    // The "%4" held from the first call took no room in the output; the '1' completes it to 0x41,
    // which is 'A'.
    decoder(ConstData("1y"), out);
    EXPECT_EQ(MakeString(out.Used()), "xAy");
}

TEST(URLDecoderTest, MalformedEscapeWaitsForRoomWithoutLosingTheByte) {
    URLDecoder decoder;
    ConstBuffer in(ConstData("%4z"));
    byte area[1];
    Buffer out(Data(area, 1u));
    std::string output;
    // The 'z' shows that "%4" is no escape, so three bytes have to pass through a one-byte area,
    // one per call. The 'z' must not be lost while the two bytes before it are waiting.
    for (int call = 0; call < 3; ++call) {
        out.Rewind();
        decoder(in, out);
        output += MakeString(out.Used());
    }
    EXPECT_EQ(output, "%4z");
    EXPECT_TRUE(in.Exhausted());
    EXPECT_FALSE(decoder.HasPending());
}

TEST(URLDecoderTest, PartialFlushWritesEachByteOnce) {
    URLDecoder decoder;
    byte area[1];
    Buffer out(Data(area, 1u));
    ConstBuffer in(ConstData("%b"));
    decoder(in, out);
    // There is room, but "%b" could still become an escape with the next input, so nothing may be
    // written yet.
    EXPECT_EQ(out.UsedLength(), 0u);
    decoder.Flush(out);
    EXPECT_EQ(MakeString(out.Used()), "%");
    // Just the '%' fitted. The 'b' stays pending and the next Flush must go on from there without
    // repeating the '%'.
    EXPECT_TRUE(decoder.HasPending());
    out.Rewind();
    decoder.Flush(out);
    EXPECT_EQ(MakeString(out.Used()), "b");
    EXPECT_FALSE(decoder.HasPending());
}

}  // namespace
