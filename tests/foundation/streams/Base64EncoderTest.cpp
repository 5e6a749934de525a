/*
 * Checks base64 encoding at two levels: the streaming filter that turns bytes into characters, and
 * the line maker that cuts those characters into lines of 64. The encoder carries unfinished bits
 * from call to call, so input goes through in pieces and output areas of many sizes, and the text
 * must not change. Encode is the shared driver: it feeds, drains and then flushes, in that order.
 * Expected text comes from fixed vectors, a Python script or the encoder's own table path.
 */
#include "foundation/streams/Base64Encoder.h"
#include "foundation/streams/Base64EncodingLineMaker.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::HexLine;

// The whole input in chunks of chunkSize into areas of roomSize, then Flush.
std::string Encode(const std::string& input, uint32_t chunkSize, uint32_t roomSize) {
    Base64Encoder encoder;
    std::string text;
    byte area[8192];
    for (size_t done = 0; done < input.size(); done += chunkSize) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(chunkSize, input.size() - done));
        ConstBuffer in(ConstData(input.data() + done, length));
        // A call may stop for lack of room with input left, so the same input goes in again with a
        // fresh area; with room 1 each pass adds at most one character.
        while (!in.Exhausted()) {
            Buffer out(Data(area, roomSize));
            encoder(in, out);
            text += MakeString(out.Used());
        }
    }
    // Characters whose bits were all read may still wait for room.
    for (;;) {
        ConstBuffer none;
        Buffer out(Data(area, roomSize));
        encoder(none, out);
        if (out.UsedLength() == 0) break;
        text += MakeString(out.Used());
    }
    // After draining, three characters are the most that can remain: a last single byte leaves 2
    // bits, which need one more character and two '='.
    Buffer out(Data(area, 3u));
    encoder.Flush(out);
    return text + MakeString(out.Used());
}

TEST(Base64Encoder, MatchesTheRfc4648Vectors) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        for (uint32_t room : {64u, 1u, 3u}) {
            EXPECT_EQ(Encode(c.input, 1000, room), c.expected);
            EXPECT_EQ(Encode(c.input, 1, room), c.expected);
        }
    }
}

TEST(Base64Encoder, AgreesWithPythonWhateverTheChunking) {
    std::mt19937 random(11);
    std::string requests;
    std::vector<std::string> inputs;
    for (size_t length : {1u, 2u, 47u, 48u, 49u, 1000u, 4099u}) {
        std::string input(length, '\0');
        for (char& c : input) c = static_cast<char>(random());
        inputs.push_back(input);
        requests += HexLine("base64", input);
    }
    // The script runs once for all requests, so the answer lines must be read in the order in
    // which the inputs were pushed.
    std::istringstream answers(testsupport::RunPython("oracles/codecs.py", {}, requests).output);
    for (const std::string& input : inputs) {
        std::string expected;
        std::getline(answers, expected);
        SCOPED_TRACE(input.size());
        for (uint32_t chunk : {1u, 2u, 3u, 5u, 64u, 5000u}) {
            for (uint32_t room : {1u, 2u, 4u, 5u, 64u, 1001u, 8192u}) {
                EXPECT_EQ(Encode(input, chunk, room), expected) << "chunk " << chunk << " room " << room;
            }
        }
    }
}

// The eight-group vector path against the pair table on random lengths and
// alignments (it reads past its groups: the input ends at the area's end
// here), writing nothing past the groups' text; and the filter over random
// splits and output rooms against the table's text of the whole input.
TEST(Base64Encoder, TheVectorPathWritesThePairTablesText) {
    SCOPED_TRACE(Base64Encoder::HasWideVectors() ? "with AVX2" : "pair table only");
    std::mt19937 random(29);
    std::vector<size_t> lengths = {0, 23, 24, 26, 27, 29, 30, 31, 32, 53, 54, 56, 57, 239, 240, 241, 4096};
    for (int i = 0; i < 300; ++i) lengths.push_back(random() % 2000);
    for (size_t length : lengths) {
        const size_t start = random() % 64;
        SCOPED_TRACE(::testing::Message() << start << "+" << length);
        std::vector<byte> area(start + length);
        for (byte& b : area) b = static_cast<byte>(random());
        const ConstData input(area.data() + start, static_cast<uint32_t>(length));
        // Dividing first drops an unfinished group: 26 bytes give 8 groups and 32 characters, with
        // 2 bytes left over.
        const size_t textLength = length / 3 * 4;
        // Eight '#' follow the expected text as a guard, so a write past the groups shows up as a
        // changed character.
        std::string fast(textLength + 8, '#');
        std::string table(textLength + 8, '#');
        Base64Encoder::EncodeGroups(input, reinterpret_cast<byte*>(fast.data()));
        Base64Encoder::EncodeGroupsByTable(input, reinterpret_cast<byte*>(table.data()));
        EXPECT_EQ(fast, table);
        EXPECT_EQ(fast.substr(textLength), std::string(8, '#'));

        std::string expected = table.substr(0, textLength);
        // The group functions leave out the last one or two bytes. Every three bytes are encoded
        // independently, so the padded text of the rest can be made separately and appended: for
        // 26 bytes, 32 characters and then 4 more.
        if (length % 3) expected += Encode(std::string(area.end() - static_cast<ptrdiff_t>(length % 3), area.end()), 3, 8);
        std::string text;
        Base64Encoder encoder;
        byte out[3000];
        for (size_t done = 0; done < length;) {
            const size_t piece = std::min<size_t>(random() % 700 + 1, length - done);
            ConstBuffer in(input.Sub(static_cast<uint32_t>(done), static_cast<uint32_t>(done + piece)));
            while (!in.Exhausted()) {
                Buffer room(Data(out, static_cast<uint32_t>(random() % sizeof out + 1)));
                encoder(in, room);
                text += MakeString(room.Used());
            }
            done += piece;
        }
        Buffer last(Data(out, 3u));
        encoder.Flush(last);
        EXPECT_EQ(text + MakeString(last.Used()), expected);
    }
}

TEST(Base64Encoder, FlushWithoutRoomThrowsDataOverflowKeepingWhatFit) {
    Base64Encoder encoder;
    byte area[4];
    Buffer out(Data(area, 4u));
    encoder(ConstData("f"), out);  // writes 'Z', holds 2 bits
    EXPECT_EQ(MakeString(out.Used()), "Z");
    // 'f' is 01100110: the first six bits gave 'Z', and the remaining 10 is filled up to 100000,
    // which is 'g'. The ending 'g==' needs three places, so with two the last '=' does not fit.
    Buffer small(Data(area, 2u));
    EXPECT_THROW(encoder.Flush(small), DataOverflow);
    EXPECT_EQ(MakeString(small.Used()), "g=");
}

// Records a line receiver's calls as text: S(p), R(text), B(b,e), E(p).
class LineRecorder : public LineReceiver {
public:
    void Start(uint32_t position) override { calls.push_back("S" + std::to_string(position)); }
    void Receive(ConstData text) override {
        calls.push_back("R" + std::to_string(text.Length()));
        lines.back() += MakeString(text);
    }
    void ReceiveLineBreak(Range<uint32_t> range) override {
        calls.push_back("B" + std::to_string(range.begin) + "," + std::to_string(range.end));
        // Opens the next line at once, so after the last break the list ends with an extra empty
        // string that its readers have to leave out.
        lines.emplace_back();
    }
    void ReceiveEnd(uint32_t position) override { calls.push_back("E" + std::to_string(position)); }
    std::vector<std::string> calls;
    // One empty string must exist from the start, since Receive appends to lines.back() before a
    // break has come. The braces give a count here, as 1 cannot become a string.
    std::vector<std::string> lines{1};
};

TEST(Base64EncodingLineMaker, MakesLinesOf64Characters) {
    struct Case {
        size_t length;
        std::vector<std::string> calls;
    };
    // Positions count base64 characters, and the break ranges are empty because the text holds no
    // newline characters. A text that ends exactly at 64 characters still gets a closing empty
    // line.
    const Case cases[] = {
        {0, {"S0", "R0", "B0,0", "E0"}},
        {48, {"S0", "R64", "B64,64", "R0", "B64,64", "E64"}},
        {49, {"S0", "R64", "B64,64", "R4", "B68,68", "E68"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string input(c.length, 'x');
        LineRecorder recorder;
        Base64EncodingLineMaker maker;
        StartReceiveAndEnd(maker(recorder), ConstData(input));
        EXPECT_EQ(recorder.calls, c.calls);
        if (c.length == 49) {
            // 'x' is 01111000: 011110 is 'e', and the remaining 00 filled up to 000000 is 'A'.
            EXPECT_EQ(recorder.lines[1], "eA==");
        }
    }
}

TEST(Base64EncodingLineMaker, StartForgetsAnUnfinishedText) {
    LineRecorder recorder;
    Base64EncodingLineMaker maker;
    DataReceiver& receiver = maker(recorder);
    receiver.Start();
    receiver.Receive(ConstData("ab"));  // two bytes held in the encoder, 'YW' in the area
    recorder.calls.clear();
    // The recorder does not empty itself on Start, so the lines are reset by hand, again to one
    // empty string.
    recorder.lines.assign(1, "");
    const std::string input(48, 'x');
    receiver.Start();
    receiver.Receive(ConstData(input));
    receiver.ReceiveEnd();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"S0", "R64", "B64,64", "R0", "B64,64", "E64"}));
    std::string line;
    // 48 bytes are 16 groups, and 16 times 4 characters fill one line; leftovers of 'ab' would
    // shift them.
    for (int i = 0; i < 16; ++i) line += "eHh4";  // "xxx"
    EXPECT_EQ(recorder.lines[0], line);
}

TEST(Base64EncodingLineMaker, LinesAreTheBase64TextCutEvery64Characters) {
    std::mt19937 random(5);
    std::string input(1000, '\0');
    for (char& c : input) c = static_cast<char>(random());
    std::string expected = testsupport::RunPython("oracles/codecs.py", {}, HexLine("base64", input)).output;
    expected.pop_back();  // the newline
    for (size_t chunk : {1u, 7u, 48u, 100u, 1000u}) {
        SCOPED_TRACE(chunk);
        LineRecorder recorder;
        Base64EncodingLineMaker maker;
        DataReceiver& receiver = maker(recorder);
        receiver.Start();
        for (size_t done = 0; done < input.size(); done += chunk) {
            receiver.Receive(ConstData(input.data() + done, static_cast<uint32_t>(std::min(chunk, input.size() - done))));
        }
        receiver.ReceiveEnd();
        std::string joined;
        // 1000 bytes give 334 groups and 1336 characters: 20 full lines and one of 56. The loop
        // skips the empty string after the last break, and the inner check exempts the
        // 56-character line.
        for (size_t i = 0; i + 1 < recorder.lines.size(); ++i) {
            const std::string& line = recorder.lines[i];
            if (i + 2 < recorder.lines.size()) {
                EXPECT_EQ(line.size(), 64u);
            }
            joined += line;
        }
        EXPECT_EQ(joined, expected);
        EXPECT_EQ(recorder.calls.back(), "E" + std::to_string(expected.size()));
    }
}

}  // namespace
