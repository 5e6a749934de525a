/*
 * Feeds message texts through LineMaker and MessageMaker into a receiver that writes each event
 * down as text, then compares that text. Positions are byte offsets from the start of the message.
 * The fixtures fix the expected events for whole input, and a second test holds every other way of
 * cutting the input to that result. The remaining tests cover reuse, exceptions and the helpers
 * that report fields, empty bodies and files to the same kind of receiver.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/PutEntireField.h"
#include "formats/mime/ReadMessageFile.h"
#include "support/MessageTrace.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TraceMessageReceiver;

// The trace of a message fed in pieces cut at the given points.
std::string Trace(const std::string& message, const std::vector<size_t>& cuts = {}) {
    // The receiver is declared first and so outlives the maker and the line maker that are bound
    // to it.
    TraceMessageReceiver receiver;
    MessageMaker maker;
    LineMaker lines;
    DataReceiver& input = lines(maker(receiver));
    input.Start();
    size_t from = 0;
    // Cuts must rise and stay within the message, or the unsigned cut - from wraps around. The
    // rest after the last cut is sent below, which without cuts is the whole message.
    for (size_t cut : cuts) {
        input.Receive(ConstData(message.data() + from, static_cast<uint32_t>(cut - from)));
        from = cut;
    }
    input.Receive(ConstData(message.data() + from, static_cast<uint32_t>(message.size() - from)));
    input.ReceiveEnd();
    return receiver.trace;
}

struct Fixture {
    const char* name;
    std::string message;
    std::string trace;
};

// The longest field name that is reported has 47 bytes; a field with a name of 48 is skipped along
// with its continuation lines.
const std::string cName47(47, 'n');
const std::string cName48(48, 'n');

// In the first fixture "From: a" fills bytes 0 to 7, so the field ends at 7, before its break. Two
// CR LF pairs take 7 to 11, where the body starts; its line ends at 15 and the break covers 15 to
// 17. A fold turns the break and the blanks after it into one space, yet the end position still
// counts the raw bytes.
const std::vector<Fixture>& Fixtures() {
    static const std::vector<Fixture> fixtures = {
        {"field and body", "From: a\r\n\r\nbody\r\n",
         "S(0) F(0,from)<a> EF(7) B(11) start(11)[body]/15-17end(17) E(17)"},
        {"field without line break or empty line", "Content-Type: text/plain",
         "S(0) F(0,content-type)<text/plain> EF(24) B(24) start(24)end(24) E(24)"},
        {"folded value", "X-A: 1\r\n\t2\r\n\r\n", "S(0) F(0,x-a)<1 2> EF(10) B(14) start(14)end(14) E(14)"},
        {"fold with several blanks", "X: a\n   b \n\n", "S(0) F(0,x)<a b > EF(10) B(12) start(12)end(12) E(12)"},
        {"continuation at the very start is ignored", " lost\nX: y\n\n",
         "S(0) F(6,x)<y> EF(10) B(12) start(12)end(12) E(12)"},
        {"line without colon is skipped with its continuation", "junk\n more\nX: y\n\n",
         "S(0) F(11,x)<y> EF(15) B(17) start(17)end(17) E(17)"},
        {"empty first line", "\nbody\n", "S(0) B(1) start(1)[body]/5-6end(6) E(6)"},
        {"blanks before the colon belong to the name", "Subject : x\n\n",
         "S(0) F(0,subject )<x> EF(11) B(13) start(13)end(13) E(13)"},
        {"empty name", ": v\n\n", "S(0) F(0,)<v> EF(3) B(5) start(5)end(5) E(5)"},
        {"name of 47 bytes", cName47 + ": v\n\n",
         ("S(0) F(0," + cName47 + ")<v> EF(50) B(52) start(52)end(52) E(52)")},
        {"name of 48 bytes is skipped with its continuation", cName48 + ": v\n w\nY: z\n\n",
         "S(0) F(55,y)<z> EF(59) B(61) start(61)end(61) E(61)"},
        {"repeated fields in order, case lowered", "A: 1\nb: 2\nA: 3\n\nx\n\ny",
         "S(0) F(0,a)<1> EF(4) F(5,b)<2> EF(9) F(10,a)<3> EF(14) B(16) start(16)[x]/17-18/18-19[y]end(20) E(20)"},
        {"trailing blanks of a value are kept", "A:   v  \n\n", "S(0) F(0,a)<v  > EF(8) B(10) start(10)end(10) E(10)"},
        {"empty value", "A:\n\n", "S(0) F(0,a)<> EF(2) B(4) start(4)end(4) E(4)"},
        {"header ends without empty line after a break", "A: 1\n", "S(0) F(0,a)<1> EF(4) B(5) start(5)end(5) E(5)"},
        {"empty input", "", "S(0) B(0) start(0)end(0) E(0)"},
        {"lone CR and LF CR breaks", "A: 1\rB: 2\n\r\n\rz",
         "S(0) F(0,a)<1> EF(4) F(5,b)<2> EF(9) B(13) start(13)[z]end(14) E(14)"},
    };
    return fixtures;
}

TEST(MessageMaker, ReportsTheEventsOfEachFixture) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        EXPECT_EQ(Trace(fixture.message), fixture.trace);
    }
}

// Cut 8 of the first fixture falls between CR and LF, which must still count as one break. The
// comparison is with the uncut trace, which the test above ties to the expected text.
TEST(MessageMaker, GivesTheSameEventsHoweverTheInputIsCut) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const std::string whole = Trace(fixture.message);
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < fixture.message.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(Trace(fixture.message, everyByte), whole) << "one byte per Receive";
        for (size_t cut = 1; cut < fixture.message.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(Trace(fixture.message, {cut}), whole);
        }
    }
}

TEST(MessageMaker, IsReusedForAnotherMessage) {
    TraceMessageReceiver first;
    TraceMessageReceiver second;
    MessageMaker maker;
    LineMaker lines;
    // Ends in a header line with neither colon nor break, so the maker stops with a line it could
    // not report. Nothing of it, nor its positions, may show up in the second trace.
    StartReceiveAndEnd(lines(maker(first)), ConstData("A: 1\nunfinished"));
    StartReceiveAndEnd(lines(maker(second)), ConstData("B: 2\n\n"));
    EXPECT_EQ(second.trace, "S(0) F(0,b)<2> EF(4) B(6) start(6)end(6) E(6)");
}

TEST(MessageMaker, LetsTheExceptionsOfReceiversPass) {
    // Throws at the first field, from inside the nested calls of line maker and message maker;
    // neither may swallow or replace the exception.
    struct Refusing : MessageReceiver {
        DataReceiver& StartField(uint32_t, ConstData) override { throw FormatError(); }
    } refusing;
    MessageMaker maker(refusing);
    LineMaker lines;
    EXPECT_THROW(StartReceiveAndEnd(lines(maker), ConstData("A: 1\n\n")), FormatError);
}

// Covers the eight overloads: name as data or literal, value in one piece or as a rope, with and
// without a filter. The range supplies both positions, 3 for the start of the field and 9 for its
// end, whatever the length of the value.
TEST(PutEntireField, ReportsOneWholeFieldInEveryForm) {
    TraceMessageReceiver receiver;
    const Range<uint32_t> range{3, 9};
    const ConstData value("v1");
    const ConstDataRope<2> pieces = ConstData("a") + ConstData("b");
    PutEntireField(receiver, range, ConstData("n"), value);
    PutEntireField(receiver, range, "n", value);
    PutEntireField(receiver, range, ConstData("n"), pieces);
    PutEntireField(receiver, range, "n", pieces);
    PutEntireField(receiver, range, ConstData("n"), value, DataFilter::copy);
    PutEntireField(receiver, range, "n", value, DataFilter::copy);
    PutEntireField(receiver, range, ConstData("n"), pieces, DataFilter::copy);
    PutEntireField(receiver, range, "n", pieces, DataFilter::copy);
    std::string expected;
    // The values stand in the order of the calls above, so a new call needs its entry at the same
    // place.
    for (const char* v : {"v1", "v1", "ab", "ab", "v1", "v1", "ab", "ab"}) {
        expected += std::string("F(3,n)<") + v + "> EF(9) ";
    }
    EXPECT_EQ(receiver.trace, expected);
}

// The trace has no E(5): the body is closed, but ending the message is left to the caller.
TEST(PutEmptyBody, StartsAndEndsABodyAtThePosition) {
    TraceMessageReceiver receiver;
    PutEmptyBody(receiver, 5);
    EXPECT_EQ(receiver.trace, "B(5) start(5)end(5)");
}

TEST(ReadFile, ReadsAFileAsAMessageFromAnOffset) {
    testsupport::TempDir dir;
    testsupport::WriteWholeFile(dir / "m", "junkFrom: a\r\n\r\nbody\r\n");
    TraceMessageReceiver whole;
    // Offset 4 skips "junk", and positions count from there, not from the start of the file.
    ReadFile(FileLocation((dir / "m").c_str()), whole, 4);
    EXPECT_EQ(whole.trace, "S(0) F(0,from)<a> EF(7) B(11) start(11)[body]/15-17end(17) E(17)");
    TraceMessageReceiver range;
    // The last argument is an end offset in the file, not a length: bytes 4 to 11 are the 7 bytes
    // "From: a". Eleven bytes would have taken in both breaks and put the body at 11.
    ReadFile(FileLocation((dir / "m").c_str()), range, 4, 11);
    EXPECT_EQ(range.trace, "S(0) F(0,from)<a> EF(7) B(7) start(7)end(7) E(7)");
}

}  // namespace
