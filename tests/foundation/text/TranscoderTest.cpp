/*
 * Text is pushed through transcoders between UTF-8, UTF-32, Latin-1, US-ASCII and charsets named
 * at run time, and what arrives at the far end is compared. Input flows from Start through Receive
 * and ReceiveEnd into a Collector, which records the units and the size of each chunk. A Python
 * script serves as a second opinion for valid and refused texts. Other tests fix where the output
 * is cut, what is held between chunks and what has already gone out when a text fails. The last
 * part sends header texts, made of runs in different charsets, through HeaderTranscoder into one
 * output.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/text/CopiedUString.h"
#include "foundation/text/HeaderTranscoder.h"
#include "foundation/text/StreamTranscoder.h"
#include "foundation/text/Transcode.h"
#include "foundation/text/UStringBuilder.h"
#include "foundation/text/UStringReceiver.h"
#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Points = std::vector<uint32_t>;

// Collects the text and the sizes of the chunks it arrived in.
template <typename E>
class Collector : public UTextReceiver<E> {
public:
    using Unit = typename E::Unit;
    void Start(const E&) override { ++starts; }
    void Receive(ConstArrayOf<Unit> text) override {
        units.insert(units.end(), text.begin, text.end);
        // Empty chunks are recorded too, as 0, so a test can tell an empty chunk passed on from
        // one that was dropped.
        chunks.push_back(text.Length());
    }
    void ReceiveEnd() override { ++ends; }
    std::vector<Unit> units;
    std::vector<uint32_t> chunks;
    int starts = 0;
    int ends = 0;
};

// Runs one text through a fresh transcoder and returns the units that came out. The chunk lengths
// are used in turn and repeated: {1, 2, 5} cuts 10 units into 1, 2, 5, 1 and 1, the last one
// shortened to what is left. At least one length must be above 0, or the loop would not end. An
// exception from the transcoder goes straight to the caller.
template <typename Out, typename In>
std::vector<typename Out::Unit> Transcoded(const std::vector<typename In::Unit>& input,
                                    const std::vector<uint32_t>& chunking = {}) {
    Collector<Out> collector;
    StreamTranscoder<Out, In> transcoder(collector);
    transcoder.Start(In{});
    // No chunk lengths means the whole text in a single Receive, even when it is empty.
    if (chunking.empty()) {
        transcoder.Receive(ConstArrayOf<typename In::Unit>{input.data(), input.data() + input.size()});
    } else {
        size_t done = 0;
        for (size_t i = 0; done < input.size(); ++i) {
            const size_t length = std::min<size_t>(chunking[i % chunking.size()], input.size() - done);
            transcoder.Receive(ConstArrayOf<typename In::Unit>{input.data() + done, input.data() + done + length});
            done += length;
        }
    }
    transcoder.ReceiveEnd();
    // However many chunks went in, the target must see one Start and one ReceiveEnd.
    EXPECT_EQ(collector.starts, 1);
    EXPECT_EQ(collector.ends, 1);
    return collector.units;
}

Points Decoded(const Bytes& input, const std::vector<uint32_t>& chunking = {}) {
    return Transcoded<UTF32, UTF8>(input, chunking);
}
Bytes Encoded(const Points& input) { return Transcoded<UTF8, UTF32>(input); }
Bytes FromLatin1(const Bytes& input, const std::vector<uint32_t>& chunking = {}) {
    return Transcoded<UTF8, Latin1>(input, chunking);
}

std::string Hex(const Bytes& bytes) { return testsupport::HexOrDash(std::string(bytes.begin(), bytes.end())); }

// Writes code points as the script reads and prints them: hexadecimal without a prefix, separated
// by commas, so {0x41, 0xE9} becomes "41,e9". An empty list is "-", because an empty field would
// be lost in a line of text.
std::string PointList(const Points& points) {
    std::ostringstream text;
    for (size_t i = 0; i < points.size(); ++i) text << (i ? "," : "") << std::hex << points[i];
    return points.empty() ? "-" : text.str();
}

// Sends the requests to the script in one run, one per line, and returns its answers in the same
// order. Callers pair request and answer by index, so an answer must not span lines.
std::vector<std::string> Oracle(const std::vector<std::string>& requests) {
    std::string input;
    for (const std::string& request : requests) input += request + "\n";
    std::istringstream answers(testsupport::RunPython("oracles/codecs.py", {}, input).output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(answers, line);) lines.push_back(line);
    // A differing count is reported but does not stop the test, so look at this failure before any
    // mismatch that follows it.
    EXPECT_EQ(lines.size(), requests.size());
    return lines;
}

// ---- UTF-8 to UTF-32 ------------------------------------------------------

TEST(Utf8ToUtf32, DecodesValidTextLikePython) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(23);
    std::vector<Bytes> texts;
    std::vector<std::string> requests;
    for (int n = 0; n < 200; ++n) {
        Points points;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            // These are the bounds of codes of one, two, three and four bytes. Picking a bound
            // first gives each length a fair share; a plain draw below 0x110000 would yield
            // four-byte codes about 94 times in 100.
            static const uint32_t limits[] = {0x80, 0x800, 0x10000, 0x110000};
            uint32_t c = random() % limits[random() % 4];
            // Surrogates have no valid UTF-8 form, so they are shifted down: 0xD800 becomes 0xD000
            // and 0xDFFF becomes 0xD7FF.
            if (c >= 0xD800 && c < 0xE000) c -= 0x800;
            points.push_back(c);
        }
        requests.push_back("points " + PointList(points));
    }
    const std::vector<std::string> encoded = Oracle(requests);
    // The list is reused for a second round: Python first encoded the points, and now it decodes
    // its own bytes to give the expected answer.
    requests.clear();
    for (const std::string& hex : encoded) {
        Bytes bytes;
        // Two hexadecimal digits make one byte. The test for "-" keeps an empty text empty;
        // std::stoi would throw on it.
        for (size_t i = 0; hex != "-" && i < hex.size(); i += 2) bytes.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
        texts.push_back(bytes);
        requests.push_back("utf8 " + hex);
    }
    const std::vector<std::string> decoded = Oracle(requests);
    for (size_t t = 0; t < texts.size(); ++t) {
        SCOPED_TRACE(requests[t]);
        const Points whole = Decoded(texts[t]);
        EXPECT_EQ(PointList(whole), decoded[t]);
        // The result does not depend on where the chunks end.
        for (const std::vector<uint32_t>& chunking : {std::vector<uint32_t>{1}, {2}, {3}, {1, 2, 5}, {7, 1}}) {
            // Chunks of one byte cut each longer code at all its inner boundaries, and the mixed
            // lengths shift the cuts along the text.
            EXPECT_EQ(Decoded(texts[t], chunking), whole);
        }
    }
}

TEST(Utf8ToUtf32, RefusesWhatPythonRefuses) {
    // Random texts of codes that are nearly right: every lead byte class,
    // followed mostly by the number of continuation bytes it asks for, with
    // the values of those drawn over their whole range. Both decoders must
    // accept and refuse the same texts.
    std::mt19937 random(29);
    static const uint8_t leads[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                    0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFE, 0xFF};
    std::vector<Bytes> texts;
    std::vector<std::string> requests;
    for (int n = 0; n < 3000; ++n) {
        Bytes bytes;
        // A text has one to three tokens, each a plain letter or a lead byte with followers.
        for (int token = 1 + random() % 3; token > 0; --token) {
            if (random() % 4 == 0) {
                bytes.push_back(static_cast<uint8_t>('a' + random() % 26));
                continue;
            }
            const uint8_t lead = leads[random() % sizeof leads];
            bytes.push_back(lead);
            // Bytes from 0xF0 up get three followers, 0xE0 to 0xEF two and the rest one. That
            // includes 0x80 and 0xBF, which are continuation bytes and cannot start a code. One
            // time in five the count is replaced by 0 to 3, giving codes that are too short or too
            // long.
            uint32_t followers = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
            if (random() % 5 == 0) followers = random() % 4;
            for (uint32_t i = 0; i < followers; ++i) {
                // About one follower in ten is a 'z', which breaks the code in the middle.
                bytes.push_back(random() % 10 ? static_cast<uint8_t>(0x80 + random() % 64) : uint8_t('z'));
            }
        }
        texts.push_back(bytes);
        requests.push_back("utf8 " + Hex(bytes));
    }
    const std::vector<std::string> answers = Oracle(requests);
    int refused = 0;
    for (size_t t = 0; t < texts.size(); ++t) {
        SCOPED_TRACE(requests[t]);
        for (const std::vector<uint32_t>& chunking : {std::vector<uint32_t>{}, {1}, {2, 1}}) {
            // A refusal is turned into the word the script prints for it, so one comparison covers
            // both the decoded points and the verdict. The verdict must also be the same for each
            // chunking.
            std::string ours;
            try {
                ours = PointList(Decoded(texts[t], chunking));
            } catch (const InvalidTextEncoding&) {
                ours = "error";
            }
            EXPECT_EQ(ours, answers[t]);
        }
        refused += answers[t] == "error";
    }
    // If nearly all texts were accepted or nearly all refused, agreement would prove little.
    EXPECT_GT(refused, 500);  // the sample exercises both answers
    EXPECT_LT(refused, 2500);
}

TEST(Utf8ToUtf32, RefusesOverlongFormsSurrogatesAndValuesAbove10FFFF) {
    // The value bits show why a form is refused. E0 80 AF carries 0, 0 and 0x2F, which is '/' and
    // needs one byte. F4 90 80 80 carries 4, 0x10, 0 and 0, which make 0x100000 + 0x10000 =
    // 0x110000, one above the highest code point.
    const Bytes cases[] = {
        {0xC0, 0x80},              // overlong 0
        {0xC1, 0xBF},              // overlong 0x7F
        {0xE0, 0x80, 0xAF},        // overlong '/'
        {0xF0, 0x82, 0x82, 0xAC},  // overlong 0x20AC
        {0xED, 0xA0, 0x80},        // surrogate 0xD800
        {0xED, 0xBF, 0xBF},        // surrogate 0xDFFF
        {0xF4, 0x90, 0x80, 0x80},  // 0x110000
        {0xF7, 0xBF, 0xBF, 0xBF},  // 0x1FFFFF
        {0xF8, 0x88, 0x80, 0x80},  // no pattern
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(Hex(bytes));
        EXPECT_THROW(Decoded(bytes), InvalidTextEncoding);
    }
    // The limits themselves are fine.
    EXPECT_EQ(Decoded({0xC2, 0x80}), Points{0x80});
    EXPECT_EQ(Decoded({0xE0, 0xA0, 0x80}), Points{0x800});
    // 0xD7FF and 0xE000 are the direct neighbours of the surrogates, so a range check that is off
    // by one fails here.
    EXPECT_EQ(Decoded({0xED, 0x9F, 0xBF}), Points{0xD7FF});
    EXPECT_EQ(Decoded({0xEE, 0x80, 0x80}), Points{0xE000});
    EXPECT_EQ(Decoded({0xF0, 0x90, 0x80, 0x80}), Points{0x10000});
    EXPECT_EQ(Decoded({0xF4, 0x8F, 0xBF, 0xBF}), Points{0x10FFFF});
}

TEST(Utf8ToUtf32, HoldsACodeCutByTheChunkEnd) {
    Collector<UTF32> collector;
    StreamTranscoder<UTF32, UTF8> transcoder(collector);
    const uint8_t part1[] = {0xC3};
    const uint8_t part2[] = {0xA9};
    transcoder.Start(UTF8{});
    transcoder.Receive(ConstArrayOf<uint8_t>{part1, part1 + 1});
    // C3 asks for one more byte, so it is kept inside the transcoder until the next chunk brings
    // it.
    EXPECT_EQ(transcoder.Held(), 1u);
    transcoder.Receive(ConstArrayOf<uint8_t>{part2, part2});  // an empty chunk changes nothing
    EXPECT_EQ(transcoder.Held(), 1u);
    transcoder.Receive(ConstArrayOf<uint8_t>{part2, part2 + 1});
    transcoder.ReceiveEnd();
    EXPECT_EQ(collector.units, Points{0xE9});

    // E2 82 cut off at the end of the text; the same followed by AC.
    const uint8_t euro[] = {0xE2, 0x82, 0xAC};
    StreamTranscoder<UTF32, UTF8> cut(collector);
    cut.Start(UTF8{});
    cut.Receive(ConstArrayOf<uint8_t>{euro, euro + 2});
    EXPECT_EQ(cut.Held(), 2u);
    // Bytes still held when the text ends are an incomplete code. This is the last chance to
    // report it, so ReceiveEnd must be called even when the last Receive went well.
    EXPECT_THROW(cut.ReceiveEnd(), InvalidTextEncoding);
    // Both transcoders write to this collector, which still holds 0xE9 from the first one.
    collector.units.clear();
    // Start must also drop the held E2 82 of the failed text, or they would stand before the new
    // bytes. The three bytes then carry 2, 2 and 0x2C, which give 0x2000 + 0x80 + 0x2C = 0x20AC.
    cut.Start(UTF8{});
    cut.Receive(ConstArrayOf<uint8_t>{euro, euro + 2});
    cut.Receive(ConstArrayOf<uint8_t>{euro + 2, euro + 3});
    cut.ReceiveEnd();
    EXPECT_EQ(collector.units, Points{0x20AC});
}

TEST(Utf8ToUtf32, DecidesABadLeadOnlyOnceFourBytesAreRead) {
    Collector<UTF32> collector;
    StreamTranscoder<UTF32, UTF8> transcoder(collector);
    const uint8_t text[] = {'a', 0x80, 'b', 'c'};
    transcoder.Start(UTF8{});
    // A Receive that returns normally does not prove its chunk valid. The 'a' has gone on, but the
    // 0x80 is kept undecided and the error comes from ReceiveEnd.
    transcoder.Receive(ConstArrayOf<uint8_t>{text, text + 2});  // 0x80 last: held
    EXPECT_EQ(transcoder.Held(), 1u);
    EXPECT_EQ(collector.units, Points{'a'});
    EXPECT_THROW(transcoder.ReceiveEnd(), InvalidTextEncoding);

    const uint8_t bad[] = {0x80, 'a', 'b', 'c'};
    transcoder.Start(UTF8{});
    // Here three more bytes follow the 0x80, so Receive itself can refuse it.
    EXPECT_THROW(transcoder.Receive(ConstArrayOf<uint8_t>{bad, bad + 4}), InvalidTextEncoding);
}

TEST(Utf8ToUtf32, ChunksToTheReceiverHoldAtMost1024Units) {
    const Bytes ascii(5000, 'a');
    Collector<UTF32> collector;
    StreamTranscoder<UTF32, UTF8> transcoder(collector);
    transcoder.Start(UTF8{});
    transcoder.Receive(ConstArrayOf<uint8_t>{ascii.data(), ascii.data() + ascii.size()});
    transcoder.ReceiveEnd();
    // Four full areas of 1024 take 4096 of the 5000 units, and ReceiveEnd finds the other 904
    // already on their way or sends them.
    EXPECT_EQ(collector.chunks, (std::vector<uint32_t>{1024, 1024, 1024, 1024, 904}));
}

TEST(Utf8ToUtf32, AFailingChunkPassesOnOnlyTheAreasAlreadyFull) {
    Bytes text(3000, 'a');
    text.push_back(0xFF);
    // The three letters after 0xFF bring four bytes together, so the error comes from this Receive
    // and not from ReceiveEnd.
    text.insert(text.end(), {'x', 'y', 'z'});
    Collector<UTF32> collector;
    StreamTranscoder<UTF32, UTF8> transcoder(collector);
    transcoder.Start(UTF8{});
    const uint8_t first[] = {'o', 'k'};
    transcoder.Receive(ConstArrayOf<uint8_t>{first, first + 2});
    EXPECT_THROW(transcoder.Receive(ConstArrayOf<uint8_t>{text.data(), text.data() + text.size()}),
                 InvalidTextEncoding);
    // The earlier chunk and the two full areas went on; the 952 units before
    // the bad byte were still in the area.
    EXPECT_EQ(collector.chunks, (std::vector<uint32_t>{2, 1024, 1024}));
}

// ---- UTF-32 to UTF-8 ------------------------------------------------------

TEST(Utf32ToUtf8, EncodesLikePythonAndRefusesSurrogatesAndBigValues) {
    // The first and last value of each code length, and the values on both sides of the
    // surrogates.
    const Points valid = {0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
    const std::vector<std::string> expected = Oracle({"points " + PointList(valid)});
    EXPECT_EQ(Hex(Encoded(valid)), expected[0]);
    EXPECT_EQ(Encoded({0xD7FF}).size(), 3u);
    EXPECT_EQ(Encoded({0xE000}).size(), 3u);
    EXPECT_EQ(Encoded({0x10FFFF}).size(), 4u);
    // 0x1FFFFF would still fit the 21 value bits of a four-byte code, so the limit must be checked
    // on the value and not on its length.
    for (uint32_t bad : {0xD800u, 0xDBFFu, 0xDFFFu, 0x110000u, 0x1FFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Encoded({'a', bad}), InvalidTextEncoding);
    }
}

TEST(Utf32ToUtf8, OutputIsCutAtCodeBoundaries) {
    const Points text(3000, 0x20AC);  // three bytes each
    Collector<UTF8> collector;
    StreamTranscoder<UTF8, UTF32> transcoder(collector);
    transcoder.Start(UTF32{});
    transcoder.Receive(ConstArrayOf<uint32_t>{text.data(), text.data() + text.size()});
    transcoder.ReceiveEnd();
    uint32_t total = 0;
    for (uint32_t chunk : collector.chunks) {
        EXPECT_LE(chunk, 4096u);
        // With codes of three bytes, a chunk length that is not a multiple of three would mean a
        // code cut in two.
        EXPECT_EQ(chunk % 3, 0u);
        total += chunk;
    }
    EXPECT_EQ(total, 9000u);
}

// Into UTF-8 the area is passed on before a code whenever less than four
// bytes (the longest code) are left, so the cut does not depend on how long
// the next code really is.
TEST(Utf32ToUtf8, AreasArePassedOnWhenLessThanALongestCodeIsLeft) {
    struct Case {
        uint32_t unit;
        size_t count;
        std::vector<uint32_t> chunks;
    };
    // With 'a', 4092 bytes leave four free and one more is written; 4093 leave three, so the area
    // goes out and 5000 - 4093 = 907 remain. For 0xE9 the 10000 bytes split into twice 4094 and
    // 1812. With 0x1F600, 1023 codes fill 4092 bytes and the next one just fits.
    const Case cases[] = {
        {'a', 5000, {4093, 907}},             // 4093 bytes leave 3
        {0xE9, 5000, {4094, 4094, 1812}},     // 4094 leave 2
        {0x20AC, 3000, {4095, 4095, 810}},    // 4095 leave 1
        {0x1F600, 2048, {4096, 4096}},        // exactly full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const Points text(c.count, c.unit);
        Collector<UTF8> collector;
        StreamTranscoder<UTF8, UTF32> transcoder(collector);
        transcoder.Start(UTF32{});
        transcoder.Receive(ConstArrayOf<uint32_t>{text.data(), text.data() + text.size()});
        transcoder.ReceiveEnd();
        // Comparing the whole list also shows that no empty chunk follows when the last area was
        // exactly full.
        EXPECT_EQ(collector.chunks, c.chunks);
    }
}

// ---- Latin-1 and US-ASCII to UTF-8 ----------------------------------------

TEST(Latin1ToUtf8, AgreesWithPython) {
    Bytes all(256);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) all[b] = static_cast<uint8_t>(b);
    const std::vector<std::string> expected = Oracle({"latin1 " + Hex(all)});
    EXPECT_EQ(Hex(FromLatin1(all)), expected[0]);
    // Latin-1 has one byte per character, so the chunking cannot cut a code and must not change
    // the result.
    EXPECT_EQ(Hex(FromLatin1(all, {1, 3})), expected[0]);
    // 0xFF is split into its top two bits and its low six: 0xC0 + 3 = 0xC3 and 0x80 + 0x3F = 0xBF.
    // 0x7F is the last value that stays one byte.
    EXPECT_EQ(FromLatin1({0xFF}), (Bytes{0xC3, 0xBF}));
    EXPECT_EQ(FromLatin1({0x7F}), (Bytes{0x7F}));
}

TEST(Latin1ToUtf8, ChunksAreAtMost4096BytesOfWholeCodes) {
    const Bytes text(5000, 0xE9);
    Collector<UTF8> collector;
    StreamTranscoder<UTF8, Latin1> transcoder(collector);
    transcoder.Start(Latin1{});
    transcoder.Receive(ConstArrayOf<uint8_t>{text.data(), text.data() + text.size()});
    transcoder.ReceiveEnd();
    uint32_t total = 0;
    for (uint32_t chunk : collector.chunks) {
        EXPECT_LE(chunk, 4096u);
        EXPECT_EQ(chunk % 2, 0u);
        total += chunk;
    }
    EXPECT_EQ(total, 10000u);
    // Cut as every area of UTF-8 output: before a code when less than four
    // bytes are left.
    EXPECT_EQ(collector.chunks, (std::vector<uint32_t>{4094, 4094, 1812}));

    const Bytes ascii(5000, 'a');
    Collector<UTF8> plain;
    StreamTranscoder<UTF8, Latin1> asciiTranscoder(plain);
    asciiTranscoder.Start(Latin1{});
    asciiTranscoder.Receive(ConstArrayOf<uint8_t>{ascii.data(), ascii.data() + ascii.size()});
    asciiTranscoder.ReceiveEnd();
    EXPECT_EQ(plain.chunks, (std::vector<uint32_t>{4093, 907}));
}

TEST(UsAsciiToUtf8, PassesChunksUnchangedOrNothingOfThem) {
    Collector<UTF8> collector;
    StreamTranscoder<UTF8, USAscii> transcoder(collector);
    const uint8_t text[] = {'o', 'k', 'a', 'b', 0x80};
    transcoder.Start(USAscii{});
    transcoder.Receive(ConstArrayOf<uint8_t>{text, text + 2});
    transcoder.Receive(ConstArrayOf<uint8_t>{text, text});
    // The chunk is checked before it is passed on, so the valid 'a' and 'b' ahead of the 0x80 do
    // not reach the target either.
    EXPECT_THROW(transcoder.Receive(ConstArrayOf<uint8_t>{text + 2, text + 5}), InvalidTextEncoding);
    EXPECT_EQ(collector.units, (Bytes{'o', 'k'}));
    // The empty chunk was passed on as an empty chunk, while the refused one left no entry.
    EXPECT_EQ(collector.chunks, (std::vector<uint32_t>{2, 0}));
}

// ---- whole texts ----------------------------------------------------------

TEST(Transcode, WholeTextsBothWays) {
    // Holds codes of one, two, three and four bytes, so each length is used in both directions.
    const char* cafe = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    const AutoUString<UTF32> wide = Transcode<UTF32, UTF8>(EncodingCast<UStringRef<UTF8>>(cafe));
    EXPECT_EQ(Points(wide.Begin(), wide.End()), (Points{'c', 'a', 'f', 0xE9, ' ', 0x20AC, ' ', 0x1F600}));
    EXPECT_EQ(wide.End()[0], 0u);
    const AutoUString<UTF8> back = Transcode<UTF8, UTF32>(wide);
    EXPECT_EQ(EncodingCast<std::string>(back.Ref()), cafe);

    // Unlike MakeUString, transcoding a null view gives a real buffer, so the result can be read
    // up to its ending 0.
    const AutoUString<UTF8> empty = Transcode<UTF8, UTF32>(UStringRef<UTF32>{});
    ASSERT_FALSE(empty.IsNull());  // a one-unit buffer holding the 0
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.Begin()[0], 0);

    // The text ends inside a three-byte code, which must fail and not give a shortened result.
    EXPECT_THROW((Transcode<UTF32, UTF8>(EncodingCast<UStringRef<UTF8>>("ab\xE2\x82"))), InvalidTextEncoding);
    const uint32_t surrogate[] = {'a', 0xD800};
    EXPECT_THROW((Transcode<UTF8, UTF32>(UStringRef<UTF32>{surrogate, surrogate + 2, false})), InvalidTextEncoding);
}

// ---- charsets named at run time -------------------------------------------

std::string Through(const char* charset, const Bytes& bytes) {
    Collector<UTF8> collector;
    StreamTranscoder<UTF8, IANANamedTextEncoding> transcoder(collector);
    transcoder.Start(IANANamedTextEncoding(charset));
    transcoder.Receive(ConstArrayOf<uint8_t>{bytes.data(), bytes.data() + bytes.size()});
    transcoder.ReceiveEnd();
    return Hex(collector.units);
}

TEST(SimpleIANATranscoder, ChoosesTheChainByCharsetName) {
    // The same bytes tell the charsets apart. As UTF-8 they are two characters and pass unchanged.
    // As Latin-1 they are three, and C3 and A9 each become two bytes: C3 83 and C2 A9.
    const Bytes text = {'a', 0xC3, 0xA9};
    struct Case {
        const char* charset;
        const char* expected;
    };
    const Case cases[] = {
        {"UTF-8", "61c3a9"},           {"utf-8", "61c3a9"},
        {"latin1", "61c383c2a9"},      {"ISO_8859-1:1987", "61c383c2a9"},
        {"ISO-8859-1", "61c383c2a9"},  {"L1", "61c383c2a9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(Through(c.charset, text), c.expected);
    }
    for (const char* ascii : {"US", "us-ascii", "ASCII", "ANSI_X3.4-1968"}) {
        SCOPED_TRACE(ascii);
        EXPECT_EQ(Through(ascii, {'o', 'k'}), "6f6b");
        // C3 lies above 0x7F, so the text that UTF-8 and Latin-1 accept is refused here.
        EXPECT_THROW(Through(ascii, text), InvalidTextEncoding);
    }
}

TEST(SimpleIANATranscoder, UnknownCharsetsThrowBeforeAnyTextFlows) {
    for (const char* charset : {"UTF-16", "utf-32", "windows-1252", ""}) {
        SCOPED_TRACE(charset);
        Collector<UTF8> collector;
        StreamTranscoder<UTF8, IANANamedTextEncoding> transcoder(collector);
        EXPECT_THROW(transcoder.Start(IANANamedTextEncoding(charset)), EncodingUnknownToSimpleIANATranscoder);
        // The charset is looked up before the target is started, so a refusal leaves the target
        // untouched.
        EXPECT_EQ(collector.starts, 0);
    }
}

// A refused charset leaves no chain: text or an end that still arrives for
// it (a producer that carries on after the refusal) is refused the same way,
// and so is text before any Start.
TEST(SimpleIANATranscoder, TextAfterARefusedCharsetIsRefusedToo) {
    const uint8_t text[] = {'a', 'b'};
    Collector<UTF8> collector;
    StreamTranscoder<UTF8, IANANamedTextEncoding> transcoder(collector);
    EXPECT_THROW(transcoder.Receive(ConstArrayOf<uint8_t>{text, text + 2}), EncodingUnknownToSimpleIANATranscoder);
    EXPECT_THROW(transcoder.ReceiveEnd(), EncodingUnknownToSimpleIANATranscoder);
    // A known charset first sets up a working chain. The refused Start after it must take that
    // chain down, or the text would be read as US-ASCII under a charset name that was refused.
    transcoder.Start(IANANamedTextEncoding("us-ascii"));
    EXPECT_THROW(transcoder.Start(IANANamedTextEncoding("x-unknown")), EncodingUnknownToSimpleIANATranscoder);
    EXPECT_THROW(transcoder.Receive(ConstArrayOf<uint8_t>{text, text + 2}), EncodingUnknownToSimpleIANATranscoder);
    EXPECT_THROW(transcoder.ReceiveEnd(), EncodingUnknownToSimpleIANATranscoder);
    EXPECT_TRUE(collector.units.empty());
    // A later Start of a known charset works as before.
    transcoder.Start(IANANamedTextEncoding("utf-8"));
    transcoder.Receive(ConstArrayOf<uint8_t>{text, text + 2});
    transcoder.ReceiveEnd();
    EXPECT_EQ(Hex(collector.units), "6162");

    // The same through the header transcoder, as a relay's charset name
    // reaches it: the run's receiver keeps refusing after its Start did.
    Collector<UTF8> output;
    HeaderTranscoder<UTF8> header;
    MulticharsetTextReceiver& runs = header(IANANamedTextEncoding("iso-8859-1"), output);
    runs.Start();
    // Asking for the run's receiver does not fail for an unknown name; the refusal comes with the
    // run's Start.
    DataReceiver& run = runs.ReceiverForEncoding(ConstData("x-relay-charset"));
    EXPECT_THROW(run.Start(), EncodingUnknownToSimpleIANATranscoder);
    EXPECT_THROW(run.Receive(ConstData("ab")), EncodingUnknownToSimpleIANATranscoder);
    EXPECT_THROW(run.ReceiveEnd(), EncodingUnknownToSimpleIANATranscoder);
    EXPECT_TRUE(output.units.empty());
}

// ---- header texts ---------------------------------------------------------

// Replays what the RFC 2047 decoder of the MIME layer does with a header
// text: one Start, then per run the receiver it is given (started, fed the
// run's decoded bytes, ended), then one ReceiveEnd. The test from raw header
// bytes through that decoder into this transcoder is with the decoder's
// (tests/formats/TransferDecodingTest.cpp).
struct TextRun {
    const char* charset;  // null for unencoded text
    std::string bytes;
};

// The order matters: HeaderTranscoder hands out run receivers only between its own Start and
// ReceiveEnd. Each run is ended before the next begins, so a code cannot continue from one run
// into another.
void Replay(MulticharsetTextReceiver& receiver, const std::vector<TextRun>& runs) {
    receiver.Start();
    for (const TextRun& run : runs) {
        DataReceiver& target =
            run.charset ? receiver.ReceiverForEncoding(ConstData(run.charset)) : receiver.ReceiverForDefaultEncoding();
        target.Start();
        // The view points at the loop's own copy of the character, so the receiver has to keep for
        // itself what it needs after the call.
        for (char c : run.bytes) target.Receive(ConstData(&c, 1u));  // byte by byte, the hardest chunking
        target.ReceiveEnd();
    }
    receiver.ReceiveEnd();
}

TEST(HeaderTranscoder, JoinsRunsInSeveralCharsetsIntoOneUtf8Text) {
    Collector<UTF8> output;
    HeaderTranscoder<UTF8> transcoder;
    // The run without a charset is read as iso-8859-1, the default bound here, so its E9 becomes
    // C3 A9 just as in the first run.
    Replay(transcoder(IANANamedTextEncoding("iso-8859-1"), output),
           {{"iso-8859-1", "caf\xE9"}, {nullptr, " and \xE9 "}, {"UTF-8", "\xE2\x82\xAC"}, {"us-ascii", "!"}});
    // The runs have starts and ends of their own, but the output sees one text.
    EXPECT_EQ(output.starts, 1);
    EXPECT_EQ(output.ends, 1);
    EXPECT_EQ(std::string(output.units.begin(), output.units.end()), "caf\xC3\xA9 and \xC3\xA9 \xE2\x82\xAC!");
}

TEST(HeaderTranscoder, FillsASiteDisplayNameAsTheFileListReaderBindsIt) {
    CopiedUString<UTF8> displayName;
    UStringReceiver<CopiedUString<UTF8>> name;
    HeaderTranscoder<UTF8> transcoder;
    // Three objects are chained: the header transcoder writes to the string receiver, which fills
    // displayName. The first run uses the default charset and the second names UTF-8, and both end
    // up in one UTF-8 name.
    Replay(transcoder(IANANamedTextEncoding("iso-8859-1"), name(displayName, 256)),
           {{nullptr, "Caf\xE9 "}, {"utf-8", "\xC3\xA9t\xC3\xA9"}});
    EXPECT_EQ(EncodingCast<std::string>(displayName.Ref()), "Caf\xC3\xA9 \xC3\xA9t\xC3\xA9");
}

TEST(HeaderTranscoder, RefusesUnknownAndOverlongCharsetNames) {
    Collector<UTF8> output;
    HeaderTranscoder<UTF8> transcoder;
    EXPECT_THROW(Replay(transcoder(IANANamedTextEncoding("iso-8859-1"), output), {{"UTF-16", "ab"}}),
                 EncodingUnknownToSimpleIANATranscoder);
    const std::string longName(49, 'x');
    // Passing transcoder itself uses the default charset and output bound above. Its Start also
    // has to recover from the run that just failed. The name is one byte over the limit of 48, so
    // it fails for its length and not as an unknown charset.
    EXPECT_THROW(Replay(transcoder, {{longName.c_str(), "ab"}}), ConstDataCapacityExceeded);
    EXPECT_THROW(Replay(transcoder, {{"us-ascii", "\xE9"}}), InvalidTextEncoding);
}

TEST(HeaderTranscoder, RefusesUseBeforeStart) {
    HeaderTranscoder<UTF8> unbound;
    // Without a default charset and an output there is nothing to start, and this has an exception
    // of its own.
    EXPECT_THROW(unbound.Start(), HeaderTranscoderNotBound);
    Collector<UTF8> output;
    HeaderTranscoder<UTF8> transcoder;
    transcoder(IANANamedTextEncoding("utf-8"), output);
    // Binding does not start the transcoder, so an end or a request for a run is still refused.
    EXPECT_THROW(transcoder.ReceiveEnd(), HeaderTranscoderNotStarted);
    EXPECT_THROW(transcoder.ReceiverForDefaultEncoding(), HeaderTranscoderNotStarted);
    Replay(transcoder, {{nullptr, "ok"}});
    EXPECT_THROW(transcoder.ReceiveEnd(), HeaderTranscoderNotStarted);  // ended already
    // The refused calls to ReceiveEnd did not reach the output; the single end comes from Replay.
    EXPECT_EQ(output.ends, 1);
}

TEST(HeaderTranscoder, ChecksTextDeclaredUtf8AsTheUtf8DecoderDoes) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Some of these are too short to be judged while bytes arrive. Replay ends each run, and that
    // is where an incomplete or undecided code must still be refused.
    const Case refused[] = {
        {"overlong slash", "\xC0\xAF"},         {"overlong three bytes", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},          {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lone continuation", "a\x80"},         {"cut off at the end of the run", "\xC3"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        Collector<UTF8> output;
        HeaderTranscoder<UTF8> transcoder;
        EXPECT_THROW(Replay(transcoder(IANANamedTextEncoding("iso-8859-1"), output), {{"utf-8", c.bytes}}),
                     InvalidTextEncoding);
        // The same bytes go through the default-charset path, so text that is UTF-8 by default is
        // checked as strictly as text that names it.
        HeaderTranscoder<UTF8> plain;
        EXPECT_THROW(Replay(plain(IANANamedTextEncoding("UTF-8"), output), {{nullptr, c.bytes}}), InvalidTextEncoding);
    }
    // A code split between two runs is cut off in each.
    Collector<UTF8> output;
    HeaderTranscoder<UTF8> transcoder;
    EXPECT_THROW(Replay(transcoder(IANANamedTextEncoding("iso-8859-1"), output), {{"utf-8", "\xC3"}, {"utf-8", "\xA9"}}),
                 InvalidTextEncoding);
    Collector<UTF8> valid;
    // The transcoder is bound to a new output after its failure and must work as if fresh. EF BF
    // BD encodes U+FFFD, which is an ordinary valid character in the input and not a sign of an
    // error.
    Replay(transcoder(IANANamedTextEncoding("iso-8859-1"), valid), {{"utf-8", "\xF0\x9F\x98\x80 \xEF\xBF\xBD"}});
    EXPECT_EQ(std::string(valid.units.begin(), valid.units.end()), "\xF0\x9F\x98\x80 \xEF\xBF\xBD");
}

}  // namespace
