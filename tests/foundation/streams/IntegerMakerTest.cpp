/*
 * Sends one table of digit texts, cut into chunks, through a 32-bit and a 64-bit number maker and
 * checks what ends up in the target variable. A run is Start, a Receive for each chunk, then
 * ReceiveEnd, after which the target is read. The remaining tests cover reusing a maker, running
 * it without a target and passing it writable bytes.
 */
#include "foundation/streams/IntegerMaker.h"
#include "foundation/streams/Uint64Maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// No row spells 777, so finding it afterwards shows that nothing was stored, which a start value
// of 0 could not tell from the row "\t0\t".
constexpr uint32_t cOld32 = 777;
constexpr uint64_t cOld64 = 777;

struct Case {
    std::vector<std::string> chunks;
    uint32_t expected32;  // cOld32: the target keeps its value
    uint64_t expected64;  // cOld64: likewise
};

// Spaces and tabs are skipped even between digits, while a line break, a sign or a text without
// digits stores nothing. Two rows lie just past each limit because a number built digit by digit
// can overflow in two places: 4294967296 exceeds 32 bits when the 6 is added to 4294967290,
// 4294967300 already when 429496730 is multiplied by ten.
const Case cases[] = {
    {{" 1 2 "}, 12, 12},
    {{"1", "2"}, 12, 12},
    {{"12", "34"}, 1234, 1234},
    {{"\t0\t"}, 0, 0},
    {{"007"}, 7, 7},
    {{""}, cOld32, cOld64},
    {{}, cOld32, cOld64},
    {{"  "}, cOld32, cOld64},
    {{"12x"}, cOld32, cOld64},
    {{"x12"}, cOld32, cOld64},
    {{"1", "", "2", "-"}, cOld32, cOld64},
    {{"1\n"}, cOld32, cOld64},
    {{"4294967295"}, 4294967295u, 4294967295u},
    {{"4294967296"}, cOld32, 4294967296u},
    {{"42949", "67296"}, cOld32, 4294967296u},
    {{"4294967300"}, cOld32, 4294967300u},
    {{"18446744073709551615"}, cOld32, 18446744073709551615u},
    {{"18446744073709551616"}, cOld32, cOld64},
    {{"18446744073709551620"}, cOld32, cOld64},
    {{"99999999999999999999999"}, cOld32, cOld64},
};

TEST(IntegerMaker, StoresOnlyAWellFormedNumberThatFits) {
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& chunk : c.chunks) joined += chunk + "|";
        SCOPED_TRACE(joined);
        uint32_t target = cOld32;
        IntegerMaker maker;
        DataReceiver& receiver = maker(target);
        receiver.Start();
        for (const std::string& chunk : c.chunks) receiver.Receive(ConstData(chunk));
        receiver.ReceiveEnd();
        EXPECT_EQ(target, c.expected32);
    }
}

TEST(Uint64Maker, StoresOnlyAWellFormedNumberThatFits) {
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& chunk : c.chunks) joined += chunk + "|";
        SCOPED_TRACE(joined);
        uint64_t target = cOld64;
        Uint64Maker maker;
        DataReceiver& receiver = maker(target);
        receiver.Start();
        for (const std::string& chunk : c.chunks) receiver.Receive(ConstData(chunk));
        receiver.ReceiveEnd();
        EXPECT_EQ(target, c.expected64);
    }
}

TEST(IntegerMaker, StartResetsAndClearedTargetIsLeftAlone) {
    uint32_t target = cOld32;
    IntegerMaker maker(target);
    StartReceiveAndEnd(maker, ConstData("x"));
    EXPECT_TRUE(maker.Failed());
    // The failure left by "x" must not outlive the next Start, or this 5 would not be stored.
    StartReceiveAndEnd(maker, ConstData("5"));
    EXPECT_EQ(target, 5u);
    // Calling maker() without a target detaches the old one: the target keeps 5, while the parsed
    // 6 can still be read through Value().
    StartReceiveAndEnd(maker(), ConstData("6"));
    EXPECT_EQ(target, 5u);
    EXPECT_EQ(maker.Value(), 6u);
}

TEST(Uint64Maker, WritableSpansAndDefaultMakerWork) {
    uint64_t target = cOld64;
    Uint64Maker maker;
    StartReceiveAndEnd(maker, ConstData("9"));
    EXPECT_EQ(maker.Value(), 9u);
    byte digits[] = {'4', '2'};
    DataReceiver& receiver = maker(target);
    receiver.Start();
    receiver.Receive(Data(digits, 2u));
    receiver.ReceiveEnd();
    EXPECT_EQ(target, 42u);
}

}  // namespace
