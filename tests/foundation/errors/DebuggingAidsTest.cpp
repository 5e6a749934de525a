/*
 * Checks two ways of writing diagnostics with operator<<. DebugMessage formats into one static
 * buffer shared by its objects, with a length byte in front and a NUL behind, and each new object
 * starts it afresh. DebuggingLog passes each inserted item on to a DataReceiver and ends the open
 * record when it is destroyed; with no receiver given it discards what it gets.
 */
#include "foundation/errors/DebugMessage.h"
#include "foundation/errors/DebuggingLog.h"
#include "foundation/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string MessageText() { return MakeString(DebugMessage::Text()); }

TEST(DebugMessage, AppendsTextsAndNumbers) {
    DebugMessage("at ") << 42u << " " << int32_t{-7} << " " << ConstData("ok");
    EXPECT_EQ(MessageText(), "at 42 -7 ok");
    // Byte 0 holds the length, 3 + 2 + 1 + 2 + 1 + 2 = 11; the text fills bytes 1 to 11 and the
    // NUL follows at 12.
    EXPECT_EQ(DebugMessage::message[0], 11);
    EXPECT_EQ(DebugMessage::message[12], 0);
    DebugMessage() << "fresh";
    EXPECT_EQ(MessageText(), "fresh");
    DebugMessage() << reinterpret_cast<const void*>(uintptr_t{0xbeef});
    // Pointers are written in hexadecimal, padded with zeros to at least eight digits.
    EXPECT_EQ(MessageText(), "0000beef");
    // The smallest int32_t has no positive counterpart, so a formatter that negates it in 32 bits
    // would overflow.
    DebugMessage() << 4294967295u << int32_t{-2147483647 - 1};
    EXPECT_EQ(MessageText(), "4294967295-2147483648");
}

TEST(DebugMessage, AppendsEveryIntegerWidth) {
    DebugMessage() << uint64_t{18446744073709551615u} << " " << int64_t{-9223372036854775807 - 1} << " "
                   << 5ull << " " << -6ll << " " << size_t{7} << " " << static_cast<unsigned short>(8);
    EXPECT_EQ(MessageText(), "18446744073709551615 -9223372036854775808 5 -6 7 8");
}

TEST(DebugMessage, KeepsTheFirst255Bytes) {
    const std::string long_text(300, 'm');
    DebugMessage message(long_text.c_str());
    // The length byte cannot count past 255, so further text is dropped without an error.
    message << "more";
    EXPECT_EQ(MessageText(), std::string(255, 'm'));
    EXPECT_EQ(DebugMessage::message[0], 255);
    EXPECT_EQ(DebugMessage::message[256], 0);
    ShowDebugMessage(DebugMessage::message, 1);
    // Returns the message it was given, so tracing can sit inside an expression.
    EXPECT_EQ(&TraceDebugMessage(message), &message);
}

// Keeps each call as one string, with "S" and "E" for start and end, so a test can compare the
// whole sequence.
class Records : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Start() override { calls.push_back("S"); }
    void Receive(ConstData data) override { calls.push_back(MakeString(data)); }
    void ReceiveEnd() override { calls.push_back("E"); }
    std::vector<std::string> calls;
};

TEST(DebuggingLog, PassesPiecesAndEndsRecords) {
    Records records;
    {
        DebuggingLog<1> log(records);
        log << "relay " << ConstData("r1") << std::string(" hops ") << 3u << " " << -12LL << " " << 18446744073709551615ull;
        log.ReceiveEnd();
        // This record is left open; the closing brace destroys the log, which sends the last "E".
        log << "second";
    }
    // "S" appears once for the log, not once per record, and each inserted item arrives as a piece
    // of its own, with numbers already turned into text.
    EXPECT_EQ(records.calls, (std::vector<std::string>{"S", "relay ", "r1", " hops ", "3", " ", "-12", " ",
                                                        "18446744073709551615", "E", "second", "E"}));
}

// The default log writes into the ignore receiver: every write and the end
// of a record are taken without a failure, and the chain stays on the log.
TEST(DebuggingLog, DefaultLogDropsEverything) {
    DebuggingLog<1> log;
    const std::string longText(5000, 'x');
    EXPECT_EQ(&(log << "nothing " << 1 << ConstData(longText) << -7), &log);
    EXPECT_NO_THROW(log.ReceiveEnd());
}

TEST(DebuggingLog, FailingEndInTheDestructorIsDropped) {
    class FailingEnd : public DataReceiver {
    public:
        // Destructors are noexcept by default, so if this exception left the log's destructor the
        // program would terminate.
        void ReceiveEnd() override { throw DataOverflow(); }
    };
    FailingEnd failing;
    EXPECT_NO_THROW({ DebuggingLog<1> log(failing); });
}

}  // namespace
