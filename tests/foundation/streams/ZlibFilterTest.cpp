/*
 * Checks a zlib filter against two references, a Python process and zlib's own compress2, looking
 * at the bytes it gives, the result it reports and the errors it throws. Filter and Inflate drive
 * it through the same protocol: calls with input until a chunk is exhausted, then Flush into
 * further areas until LastResult is Z_STREAM_END. A new filter already reports Z_STREAM_END, so
 * these loops flush once before they look at the result. Several tests let a StringReceiver do the
 * feeding and draw out the rest by Flush themselves. The last tests run zlib's inflater and the
 * fastest one side by side on the same input and compare the outcomes.
 */
#include "foundation/streams/ZlibFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "support/TestSupport.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/StringReceiver.h"

namespace {

// Text that compresses well, with some noise so that several deflate blocks
// and back references of every length come up.
std::string SampleText(size_t length, unsigned seed) {
    // The text depends on length and seed alone, so a failing case can be run again with the same
    // bytes.
    std::mt19937 random(seed);
    static const char* const words[] = {"relay ", "site ", "masthead ", "action ", "\n", "0123456789"};
    std::string text;
    while (text.size() < length) {
        if (random() % 16 == 0) {
            // The cast keeps the low eight bits, so the noise includes NUL and bytes above 127.
            // The texts must therefore be compared by length and bytes, not as C strings.
            text += static_cast<char>(random());
        } else {
            text += words[random() % 6];
        }
    }
    // The last word can overshoot: for length 3 with "masthead " drawn first, nine characters are
    // cut back to "mas".
    text.resize(length);
    return text;
}

testsupport::ProcessResult Python(const char* mode, const std::string& input) {
    return testsupport::RunPython("oracles/zlib_stream.py", {mode}, input);
}

// Feeds the input in chunks of chunkSize, each through output areas of
// roomSize, then flushes into areas of flushSize until the stream ends.
std::string Filter(ZlibFilter& filter, const std::string& input, uint32_t chunkSize, uint32_t roomSize,
                uint32_t flushSize) {
    std::string output;
    // One area serves both phases, so it takes the larger of the two sizes. Each Buffer starts at
    // its beginning and overwrites the bytes before, which is why they are appended to output
    // after each call.
    std::string area(std::max(roomSize, flushSize), '\0');
    Data areaData(area.data(), static_cast<uint32_t>(area.size()));
    for (size_t done = 0; done < input.size(); done += chunkSize) {
        // The last chunk is what remains: 100000 bytes in chunks of 4096 make 24 full ones and one
        // of 1696.
        ConstBuffer in(ConstData(input.data() + done, static_cast<uint32_t>(std::min<size_t>(chunkSize, input.size() - done))));
        // A small room can fill up before the chunk is used up. The same in is then passed again
        // with a fresh room, and its read position carries on where the last call stopped.
        while (!in.Exhausted()) {
            Buffer out(areaData.Sub(0, roomSize));
            filter(in, out);
            output += MakeString(out.Used());
        }
    }
    // With the input used up the filter can still hold output, and a compressor has yet to write
    // the end of its stream. For an empty input this loop makes the only calls the filter gets.
    do {
        Buffer out(areaData.Sub(0, flushSize));
        filter.Flush(out);
        output += MakeString(out.Used());
    } while (filter.LastResult() != Z_STREAM_END);
    return output;
}

// Z_STREAM_END before the first call is no proof of a finished stream; AnEmptyInputIsNoStream
// checks that a failed call replaces it.
TEST(ZlibFilter, StartsWithStreamEndAsItsLastResult) {
    ZlibFilter deflater(ZlibFilter::cCompress);
    ZlibFilter inflater(ZlibFilter::cDecompress);
    EXPECT_EQ(deflater.LastResult(), Z_STREAM_END);
    EXPECT_EQ(inflater.LastResult(), Z_STREAM_END);
    EXPECT_EQ(inflater.OutputLimit(), ZlibFilter::cNoOutputLimit);
}

TEST(ZlibFilter, CompressedStreamsArePythonsZlibStreams) {
    struct Case {
        size_t length;
        uint32_t chunk, room, flush;
    };
    // The first row has no input, so its whole stream comes out of Flush byte by byte. The row
    // with a chunk of 100000 and a room of 1 pushes one big chunk through one-byte rooms.
    const Case cases[] = {
        {0, 1, 64, 1},         {1, 1, 1, 1},           {100000, 4096, 2048, 2048},
        {100000, 100000, 1, 1}, {100000, 7, 13, 1},     {300000, 65536, 65536, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " " << c.chunk << " " << c.room << " " << c.flush);
        const std::string input = SampleText(c.length, 3);
        ZlibFilter deflater(ZlibFilter::cCompress);
        const std::string stream = Filter(deflater, input, c.chunk, c.room, c.flush);
        // The compressed bytes themselves are not compared, since deflate allows many encodings of
        // one text. What counts is that Python can restore the input from them.
        const testsupport::ProcessResult result = Python("decompress", stream);
        ASSERT_EQ(result.exitCode, 0);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 300000 characters
        // twice.
        EXPECT_TRUE(result.output == input);
    }
}

TEST(ZlibFilter, DecompressesPythonsStreams) {
    struct Case {
        size_t length;
        uint32_t chunk, room, flush;
    };
    // Here the chunk size cuts the compressed stream, not the text. With a chunk of 1 the header,
    // the codes and the checksum are all split across calls.
    const Case cases[] = {
        {0, 1, 1, 1},       {1, 1, 1, 1},        {200000, 4096, 2048, 2048},
        {200000, 1, 1, 1}, {200000, 9, 5, 1},    {200000, 200000, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " " << c.chunk << " " << c.room << " " << c.flush);
        const std::string input = SampleText(c.length, 4);
        const std::string stream = Python("compress", input).output;
        ZlibFilter inflater(ZlibFilter::cDecompress);
        EXPECT_TRUE(Filter(inflater, stream, c.chunk, c.room, c.flush) == input);
    }
}

TEST(ZlibFilter, WorksThroughTheFilteredReceive) {
    const std::string input = SampleText(500000, 5);
    const std::string stream = Python("compress", input).output;
    std::string output;
    StringReceiver collector(output);
    ZlibFilter inflater(ZlibFilter::cDecompress);
    collector.Start();
    // The filtered Receive feeds the stream in but does not declare the input finished, so output
    // still held by the inflater has to be drawn out by the Flush loop below.
    collector.Receive(ConstData(stream), inflater);
    // A single byte of room makes each Flush hand over at most one byte, so the end has to be
    // found with the smallest possible steps.
    byte area[1];
    do {
        Buffer out(Data(area, 1u));
        inflater.Flush(out);
        collector.Receive(out.Used());
    } while (inflater.LastResult() != Z_STREAM_END);
    collector.ReceiveEnd();
    EXPECT_TRUE(output == input);
}

TEST(ZlibFilter, ATruncatedStreamThrowsAtFlush) {
    const std::string stream = Python("compress", SampleText(10000, 6)).output;
    // The cuts leave nothing, half of the two-byte zlib header, the header alone, half of the
    // stream, and all but the last byte of the checksum.
    for (size_t keep : {size_t(0), size_t(1), size_t(2), stream.size() / 2, stream.size() - 1}) {
        SCOPED_TRACE(keep);
        ZlibFilter inflater(ZlibFilter::cDecompress);
        std::string output;
        StringReceiver collector(output);
        // A short stream is no error yet, because more input could follow. Flush is what says that
        // there is none.
        collector.Receive(ConstData(stream.data(), static_cast<uint32_t>(keep)), inflater);
        byte area[4096];
        // Text decoded before the cut may come out first, so the throw need not happen in the
        // first round. A hundred areas of 4096 bytes hold far more than the 10000 of the text, and
        // the bound makes a filter that does not throw fail here instead of hanging.
        EXPECT_THROW(
            for (int i = 0; i < 100; ++i) {
                Buffer out(Data(area, sizeof area));
                inflater.Flush(out);
            },
            ZlibError);
        EXPECT_NE(inflater.LastResult(), Z_STREAM_END);
    }
}

TEST(ZlibFilter, NoMoreInputBeforeTheEndOfTheStreamThrows) {
    const std::string stream = Python("compress", SampleText(10000, 9)).output;
    ZlibFilter inflater(ZlibFilter::cDecompress);
    std::string area(65536, '\0');
    ConstBuffer in(ConstData(stream.data(), static_cast<uint32_t>(stream.size() / 2)));
    // The area is larger than the 10000 bytes of text, so the call stops for lack of input and not
    // for lack of room. That gives Z_OK with the input exhausted.
    Buffer out(Data(area.data(), static_cast<uint32_t>(area.size())));
    inflater(in, out);
    ASSERT_TRUE(in.Exhausted());
    ASSERT_EQ(inflater.LastResult(), Z_OK);
    // Everything that half could give is out; the next call can make no progress.
    ConstBuffer none;
    Buffer rest(Data(area.data(), static_cast<uint32_t>(area.size())));
    EXPECT_THROW(inflater(none, rest), ZlibError);
    // LastResult keeps zlib's own code after the throw, so a caller can tell a lack of input from
    // damaged data, which leaves Z_DATA_ERROR.
    EXPECT_EQ(inflater.LastResult(), Z_BUF_ERROR);
    EXPECT_EQ(rest.UsedLength(), 0u);
}

TEST(ZlibFilter, DamagedInputThrows) {
    std::string stream = Python("compress", SampleText(10000, 7)).output;
    stream[0] = '\x00';  // not a zlib header
    ZlibFilter inflater(ZlibFilter::cDecompress);
    std::string output;
    StringReceiver collector(output);
    // Unlike a cut, damage shows while the input is being read, so Receive itself throws and no
    // Flush is needed.
    EXPECT_THROW(collector.Receive(ConstData(stream), inflater), ZlibError);
    EXPECT_EQ(inflater.LastResult(), Z_DATA_ERROR);
}

// Bytes after the end of the stream used to make the filtered Receive spin:
// zlib takes none of them and reports the end again for ever.
TEST(ZlibFilter, BytesAfterTheEndOfTheStreamAreAnError) {
    const std::string stream = Python("compress", SampleText(5000, 8)).output;
    {
        SCOPED_TRACE("in the same chunk");
        ZlibFilter inflater(ZlibFilter::cDecompress);
        std::string output;
        StringReceiver collector(output);
        EXPECT_THROW(collector.Receive(ConstData(stream + "trailing"), inflater), ZlibError);
    }
    {
        SCOPED_TRACE("in a later chunk");
        ZlibFilter inflater(ZlibFilter::cDecompress);
        std::string output;
        StringReceiver collector(output);
        // Receiving the complete stream is fine; it takes one byte more to make the next Receive
        // throw.
        collector.Receive(ConstData(stream), inflater);
        EXPECT_THROW(collector.Receive(ConstData("x"), inflater), ZlibError);
    }
    {
        SCOPED_TRACE("after the end was flushed");
        ZlibFilter inflater(ZlibFilter::cDecompress);
        // The area holds the whole text of 5000 bytes, so one call reaches the end of the stream
        // without a Flush.
        byte area[8192];
        Buffer out(Data(area, sizeof area));
        ConstBuffer in{ConstData(stream)};
        inflater(in, out);
        EXPECT_EQ(inflater.LastResult(), Z_STREAM_END);
        ConstBuffer more{ConstData("yz")};
        Buffer rest(Data(area, sizeof area));
        EXPECT_THROW(inflater(more, rest), ZlibError);
        // Both refused bytes are still unread, so the caller can see where the foreign data
        // begins.
        EXPECT_EQ(more.UnreadLength(), 2u);
    }
    {
        SCOPED_TRACE("compressing after the end");
        ZlibFilter deflater(ZlibFilter::cCompress);
        // Filter runs until the stream has ended. The deflater does not begin a second stream
        // after that but refuses the new input.
        Filter(deflater, "abc", 3, 64, 64);
        std::string output;
        StringReceiver collector(output);
        EXPECT_THROW(collector.Receive(ConstData("more"), deflater), ZlibError);
    }
}

TEST(ZlibFilter, OutputLimitStopsADecompressionBomb) {
    const std::string input(1000000, 'a');
    const std::string stream = Python("compress", input).output;
    ASSERT_LT(stream.size(), 2000u);
    {
        SCOPED_TRACE("exactly at the limit");
        ZlibFilter inflater(ZlibFilter::cDecompress);
        // The limit is inclusive: a text of exactly 1000000 bytes passes under a limit of 1000000.
        inflater.SetOutputLimit(input.size());
        EXPECT_TRUE(Filter(inflater, stream, 512, 2048, 2048) == input);
    }
    // The last value is one byte short of the text, the closest limit that must still fail.
    for (uint64_t limit : {uint64_t(0), uint64_t(1), uint64_t(65536), uint64_t(input.size() - 1)}) {
        SCOPED_TRACE(limit);
        ZlibFilter inflater(ZlibFilter::cDecompress);
        inflater.SetOutputLimit(limit);
        std::string output;
        StringReceiver collector(output);
        // The limit may be hit while the stream is received or in a later Flush, so both stand
        // inside the check.
        EXPECT_THROW(
            {
                collector.Receive(ConstData(stream), inflater);
                byte area[2048];
                for (;;) {
                    Buffer out(Data(area, sizeof area));
                    inflater.Flush(out);
                    collector.Receive(out.Used());
                    // Leaves the endless loop if the stream ends within the limit after all; the
                    // missing exception then fails the test.
                    if (inflater.LastResult() == Z_STREAM_END) break;
                }
            },
            ZlibOutputLimitExceeded);
        EXPECT_LE(output.size(), limit);
        // The filter may make one byte beyond the limit to find out that there is more, but must
        // not hand it on. With a limit of 0 the output stays empty while TotalOut may be 1.
        EXPECT_LE(inflater.TotalOut(), limit + 1);
    }
}

}  // namespace

namespace {

// What an inflating filter made of input fed in random pieces through
// random output rooms: the text, or the name of what it threw.
struct InflateOutcome {
    std::string text;
    // Empty if the stream ended properly. Otherwise text holds just what earlier calls gave,
    // without the bytes of the call that threw.
    std::string thrown;
};

// Pieces and rooms are drawn from one generator. Two inflaters given the same seed see the same
// sizes for as long as they need the same number of calls.
InflateOutcome Inflate(ZlibFilter::Inflater inflater, const std::string& input, uint64_t limit, unsigned seed) {
    std::mt19937 random(seed);
    ZlibFilter filter(ZlibFilter::cDecompress, inflater);
    filter.SetOutputLimit(limit);
    InflateOutcome outcome;
    std::string area(70000, '\0');
    const auto room = [&] {
        // About a quarter of the rooms have 1 to 16 bytes, the others 1 to 70000. Adding 1 rules
        // out an empty room, in which no output could be placed.
        const uint32_t size = random() % 4 == 0 ? random() % 16 + 1 : random() % 70000 + 1;
        return Buffer(Data(area.data(), size));
    };
    try {
        for (size_t done = 0; done < input.size();) {
            const size_t piece = std::min<size_t>(random() % 40000 + 1, input.size() - done);
            ConstBuffer in(ConstData(input.data() + done, static_cast<uint32_t>(piece)));
            while (!in.Exhausted()) {
                Buffer out = room();
                filter(in, out);
                outcome.text += MakeString(out.Used());
            }
            done += piece;
        }
        do {
            Buffer out = room();
            filter.Flush(out);
            outcome.text += MakeString(out.Used());
        } while (filter.LastResult() != Z_STREAM_END);
        // The two counts have to match after a proper end. After a limit error TotalOut may be one
        // ahead, so the check stands inside the try block.
        EXPECT_EQ(filter.TotalOut(), outcome.text.size());
    } catch (const ZlibOutputLimitExceeded& e) {
        outcome.thrown = e.what();
    } catch (const ZlibError& e) {
        outcome.thrown = e.what();
    }
    // Holds after an error as well: no byte beyond the limit may have reached the caller.
    EXPECT_LE(outcome.text.size(), limit);
    return outcome;
}

// The fast inflater (where the build has one) against zlib's on random
// texts, compression levels, alignments, pieces and rooms, whole, cut off,
// damaged, followed by further bytes and under an output limit: the same
// text, or the same error.
TEST(ZlibFilter, TheFastInflaterAgreesWithZlibs) {
    SCOPED_TRACE(ZlibFilter::HasFastInflater() ? "with ISA-L" : "zlib only");
    // Without an explicit choice a decompressing filter takes the fast inflater exactly when the
    // build has one. Asking for zlib's inflater, or compressing, rules it out.
    EXPECT_EQ(ZlibFilter(ZlibFilter::cDecompress).UsesFastInflater(), ZlibFilter::HasFastInflater());
    EXPECT_FALSE(ZlibFilter(ZlibFilter::cDecompress, ZlibFilter::cZlibInflater).UsesFastInflater());
    EXPECT_FALSE(ZlibFilter(ZlibFilter::cCompress).UsesFastInflater());
    std::mt19937 random(37);
    enum Change { cWhole, cCutOff, cDamaged, cDamagedHeader, cDamagedTrailer, cFollowed, cLimited };
    for (int round = 0; round < 120; ++round) {
        // Every tenth round has an empty text. As 10 and 7 share no factor, the empty rounds 0,
        // 10, 20 to 60 already meet each of the seven changes once.
        const size_t length = round % 10 == 0 ? 0 : random() % (round % 3 == 0 ? 300000 : 3000);
        const std::string text = SampleText(length, static_cast<unsigned>(round));
        const int level = std::array<int, 4>{0, 1, 6, 9}[random() % 4];
        // compressBound gives room enough for the worst case. compress2 then stores the real
        // length in size, and packed is cut to it.
        uLongf size = compressBound(static_cast<uLong>(length));
        std::string packed(size, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                            static_cast<uLong>(length), level),
                  Z_OK);
        packed.resize(size);
        const Change change = static_cast<Change>(round % 7);
        uint64_t limit = ZlibFilter::cNoOutputLimit;
        switch (change) {
            case cWhole: break;
            // The remainder is at most packed.size() - 1, so at least one byte is lost; zero bytes
            // may be left.
            case cCutOff: packed.resize(random() % packed.size()); break;
            // The offsets run from 2 to size - 5, which spares the two header bytes and the four
            // of the checksum. XOR with 1 to 255 is sure to change the byte.
            case cDamaged: packed[2 + random() % (packed.size() - 6)] ^= static_cast<char>(1 + random() % 255); break;
            // The low five bits of the second byte are the check bits that make the header a
            // multiple of 31.
            case cDamagedHeader: packed[1] ^= static_cast<char>(1 + random() % 31); break;
            case cDamagedTrailer: packed[packed.size() - 1 - random() % 4] ^= static_cast<char>(1 + random() % 255); break;
            case cFollowed: packed += std::string(random() % 5 + 1, 'x'); break;
            // The limit lies between 0 and 2 * length - 1, so it falls on either side of the
            // length. An empty text takes 0, which also avoids a remainder by zero.
            case cLimited: limit = length ? random() % (2 * length) : 0; break;
        }
        // A random alignment of the input.
        const size_t start = random() % 64;
        const std::string aligned = std::string(start, '\0') + packed;
        const std::string input = aligned.substr(start);
        const unsigned seed = static_cast<unsigned>(random());
        SCOPED_TRACE(::testing::Message() << "round " << round << " length " << length << " level " << level
                                          << " change " << change << " limit " << limit);
        const InflateOutcome zlib = Inflate(ZlibFilter::cZlibInflater, input, limit, seed);
        const InflateOutcome fast = Inflate(ZlibFilter::cFastestInflater, input, limit, seed);
        EXPECT_EQ(fast.thrown, zlib.thrown);
        // After an error the texts are not compared, since the two inflaters may have handed over
        // different amounts before they noticed it.
        if (zlib.thrown.empty()) {
            EXPECT_TRUE(fast.text == zlib.text);
            if (change == cWhole) {
                EXPECT_TRUE(zlib.text == text);
            }
        }
        if (change == cLimited) {
            // Success is due exactly when the text fits, including length == limit and an empty
            // text under a limit of 0.
            EXPECT_EQ(zlib.thrown.empty(), length <= limit);
        }
        // These three changes must fail in each round. Damage in the data or the header is held
        // only to the same outcome on both paths.
        if (change == cCutOff || change == cDamagedTrailer || change == cFollowed) {
            EXPECT_FALSE(zlib.thrown.empty());
        }
    }
}

// An empty input and every cut of a stream, whole pieces and random ones:
// the fast inflater fails exactly where zlib's does (an empty input is no
// stream at all), and only the whole stream gives its text.
TEST(ZlibFilter, EveryCutOfAStreamFailsAlikeOnBothPaths) {
    SCOPED_TRACE(ZlibFilter::HasFastInflater() ? "with ISA-L" : "zlib only");
    for (const size_t length : {size_t(0), size_t(1), size_t(700)}) {
        const std::string text = SampleText(length, static_cast<unsigned>(length));
        uLongf size = compressBound(static_cast<uLong>(length));
        std::string packed(size, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                            static_cast<uLong>(length), 6),
                  Z_OK);
        packed.resize(size);
        // The bound is inclusive, so the last pass takes the whole stream, the one case that must
        // succeed.
        for (size_t cut = 0; cut <= packed.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << "length " << length << " cut " << cut << " of " << packed.size());
            const std::string input = packed.substr(0, cut);
            for (const unsigned seed : {1u, 2u}) {
                const InflateOutcome zlib = Inflate(ZlibFilter::cZlibInflater, input, ZlibFilter::cNoOutputLimit, seed);
                const InflateOutcome fast =
                    Inflate(ZlibFilter::cFastestInflater, input, ZlibFilter::cNoOutputLimit, seed);
                EXPECT_EQ(zlib.thrown, cut == packed.size() ? "" : "ZlibError");
                EXPECT_EQ(fast.thrown, zlib.thrown);
                if (cut == packed.size()) {
                    EXPECT_TRUE(zlib.text == text);
                    EXPECT_TRUE(fast.text == text);
                }
            }
        }
    }
}

// Nothing at all to inflate, flushed at once: no stream, on either path,
// whatever the room.
TEST(ZlibFilter, AnEmptyInputIsNoStream) {
    for (const ZlibFilter::Inflater which : {ZlibFilter::cZlibInflater, ZlibFilter::cFastestInflater}) {
        for (const uint32_t roomSize : {1u, 4096u}) {
            SCOPED_TRACE(::testing::Message() << "inflater " << which << " room " << roomSize);
            ZlibFilter inflater(ZlibFilter::cDecompress, which);
            std::string area(roomSize, '\0');
            ConstBuffer none;
            Buffer out(Data(area.data(), roomSize));
            EXPECT_THROW(inflater(none, out), ZlibError);
            EXPECT_NE(inflater.LastResult(), Z_STREAM_END);
            Buffer rest(Data(area.data(), roomSize));
            // The failure is lasting: asking again by Flush throws once more and does not turn
            // into an end of stream.
            EXPECT_THROW(inflater.Flush(rest), ZlibError);
            EXPECT_NE(inflater.LastResult(), Z_STREAM_END);
            EXPECT_EQ(rest.UsedLength(), 0u);
        }
    }
}

}  // namespace
