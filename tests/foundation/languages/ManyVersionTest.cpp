/*
 * Checks version vectors, sequences of 32-bit parts: read from text, written back, compared,
 * merged and digested. Expected parts are plain vectors; Ref lends one to the code under test, and
 * Significant copies a result back without its trailing zeros so that it can be compared and
 * printed. A missing part counts as zero, so {1,2} and {1,2,0} must act alike. Fixed tables come
 * first, then answers from the openssl command and a Python oracle.
 */
#include "crypto/openssl/digests/ManyVersionToSHA1.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/languages/ManyVersionMaker.h"
#include "foundation/languages/ManyVersionToText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using Version = ManyVersionOfSize<ManyVersion::fixedSize>;
using Parts = std::vector<uint32_t>;

// The result points into the vector and owns nothing, so the vector must outlive it. A temporary
// such as Ref(Parts{1, 2}) lasts until the end of the full expression, long enough for a call
// inside an EXPECT.
ConstManyVersionRef Ref(const Parts& parts) { return ConstManyVersionRef(parts.data(), parts.data() + parts.size()); }

// The parts up to the last non-zero one.
Parts Significant(ConstManyVersionRef v) {
    ConstManyVersionRef trimmed = WithoutTrailingZeroes(v);
    return Parts(trimmed.begin, trimmed.end);
}

Parts Read(const std::string& text) { return Significant(TextToManyVersion(ConstData(text))); }

// Commas and blanks, also repeated, separate numerals, while a byte such as '.' or 'x' ends the
// reading: "1,2x,3" keeps the 2 but not the 3. A numeral above 2^32 - 1 becomes 4294967295 instead
// of wrapping, and the parts after it are still read.
TEST(TextToManyVersion, ReadsTheNumeralsInOrder) {
    struct Row {
        const char* text;
        Parts expected;
    } rows[] = {
        {"1,2,3", {1, 2, 3}},
        {" 1 , 2 ,3 ", {1, 2, 3}},
        {"1,,2,3", {1, 2, 3}},
        {"1 2 3", {1, 2, 3}},
        {"1.2.3", {1}},
        {"abc,1,2", {}},
        {"", {}},
        {"0,0,7", {0, 0, 7}},
        {"4294967295", {4294967295u}},
        {"4294967296", {4294967295u}},
        {"1234567890123456789012345", {4294967295u}},
        {"18446744073709551616,3", {4294967295u, 3}},
        {"007,1", {7, 1}},
        {"1,2x,3", {1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Read(row.text), row.expected);
    }
}

TEST(TextToManyVersion, KeepsTheFirst128Parts) {
    std::string text;
    // Numerals 129 and 130 find no place; the last index checked, 127, holds 128.
    for (unsigned i = 1; i <= 130; ++i) text += std::to_string(i) + ",";
    Version v = TextToManyVersion(ConstData(text));
    for (unsigned i = 0; i < 128; ++i) EXPECT_EQ(v.parts[i], i + 1);
}

TEST(ManyVersionMaker, PushedByteByByteAndReaimed) {
    ManyVersionMaker maker;
    Version v;
    for (uint32_t& p : v.parts) p = 99;  // every part is written, also those not given
    DataReceiver& receiver = maker(v);
    receiver.Start();
    // Single bytes split 12 and 345 between calls, so the receiver has to carry a half-read
    // numeral over.
    for (char c : std::string("12, 345 ,6")) receiver.Receive(ConstData(&c, 1u));
    receiver.ReceiveEnd();
    EXPECT_EQ(Significant(v), (Parts{12, 345, 6}));
    EXPECT_EQ(v.parts[127], 0u);

    Version w;
    // The same maker now fills another version; the place reached in the first must not carry
    // over, so 8 lands in the first part.
    StartReceiveAndEnd(maker(w), ConstData("8"));
    EXPECT_EQ(Significant(w), Parts{8});
}

TEST(ManyVersionToText, WritesPartsWithoutTrailingZeros) {
    struct Row {
        Parts parts;
        const char* expected;
    } rows[] = {
        {{1, 2, 3, 0, 0}, "1,2,3"}, {{0, 0}, ""}, {{0, 7}, "0,7"}, {{}, ""}, {{4294967295u, 0, 1}, "4294967295,0,1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(ManyVersionToText(Ref(row.parts)).String(), row.expected);
    }
    Parts longest(128, 4294967295u);
    std::string text = ManyVersionToText(Ref(longest)).String();
    // 128 parts of 10 digits and 127 commas make 1280 + 127 = 1407.
    EXPECT_EQ(text.size(), 1407u);
    EXPECT_EQ(Read(text), longest);
}

Parts P(const char* text) { return Read(text); }

TEST(ManyVersion, ComparisonsPadWithZeros) {
    EXPECT_TRUE(Ref(P("1,2,0")) == Ref(Parts{1, 2}));
    EXPECT_TRUE(Ref(Parts{1, 2, 0}) == Ref(Parts{1, 2}));
    EXPECT_FALSE(Ref(Parts{1, 2, 1}) == Ref(Parts{1, 2}));
    EXPECT_TRUE(Ref(Parts{}) == Ref(Parts{0, 0}));

    // The first differing part decides, whatever follows: {2} against {1,9,9} is settled by 2 > 1.
    // {1,2,1} is above {1,2} because its last 1 meets a padded zero.
    struct Row {
        Parts a, b;
        bool lessOrEqual;
    } order[] = {
        {{1, 2}, {1, 3}, true}, {{1, 3}, {1, 2}, false}, {{1, 2, 1}, {1, 2}, false}, {{1, 2}, {1, 2, 0}, true},
        {{1, 2, 0}, {1, 2}, true}, {{}, {0, 1}, true}, {{2}, {1, 9, 9}, false}, {{1, 2}, {1, 2}, true},
    };
    for (const Row& row : order) {
        SCOPED_TRACE(::testing::PrintToString(row.a) + " <= " + ::testing::PrintToString(row.b));
        EXPECT_EQ(Ref(row.a) <= Ref(row.b), row.lessOrEqual);
    }
}

// A version dominates another when none of its parts is smaller, strictly when one is also larger,
// and two conflict when neither dominates. {3,1,5} and {2,1,6} conflict, as 3 > 2 but 5 < 6; {1,2}
// and {1,2,3} do not, as the second dominates the first.
TEST(ManyVersion, Dominance) {
    struct Row {
        Parts a, b;
        bool dominates, strictly, conflicts;
    } rows[] = {
        {{2, 1}, {1, 1}, true, true, false},
        {{2, 0}, {1, 1}, false, false, true},
        {{1, 1}, {2, 0}, false, false, true},
        {{1, 2}, {1, 2, 3}, false, false, false},
        {{1, 2, 3}, {1, 2}, true, true, false},
        {{1, 3}, {1, 2}, true, true, false},
        {{1, 2}, {1, 2}, true, false, false},
        {{1, 2, 0}, {1, 2}, true, false, false},
        {{1, 2}, {1, 2, 0}, true, false, false},
        {{3, 1, 5}, {2, 1, 6}, false, false, true},
        {{3, 1, 6}, {2, 1, 6}, true, true, false},
        {{}, {}, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.a) + " vs " + ::testing::PrintToString(row.b));
        EXPECT_EQ(Dominates(Ref(row.a), Ref(row.b)), row.dominates);
        EXPECT_EQ(StrictlyDominates(Ref(row.a), Ref(row.b)), row.strictly);
        EXPECT_EQ(Conflicts(Ref(row.a), Ref(row.b)), row.conflicts);
        EXPECT_EQ(Conflicts(Ref(row.b), Ref(row.a)), row.conflicts);
    }
}

TEST(ManyVersion, SupInfAndSameVersions) {
    // Sup takes the larger part at each place and Inf the smaller: the maxima are 2, 5, 4 and the
    // minima 1, 3, 0, whose zero Significant trims.
    EXPECT_EQ(Significant(Sup(Ref(Parts{1, 5}), Ref(Parts{2, 3, 4}))), (Parts{2, 5, 4}));
    EXPECT_EQ(Significant(Inf(Ref(Parts{1, 5}), Ref(Parts{2, 3, 4}))), (Parts{1, 3}));
    Parts longer(130, 1);
    Version sup = Sup(Ref(longer), Ref(Parts{}));
    EXPECT_EQ(Significant(sup), Parts(128, 1));

    // The leading numbers matter only when both versions are empty. With equal parts 7 and 8 are
    // ignored, and equal numbers do not make {} match {0,1}.
    EXPECT_TRUE(SameVersions(7, Ref(Parts{}), 7, Ref(Parts{})));
    EXPECT_FALSE(SameVersions(7, Ref(Parts{}), 8, Ref(Parts{})));
    EXPECT_TRUE(SameVersions(7, Ref(Parts{1, 2}), 8, Ref(Parts{1, 2, 0})));
    EXPECT_FALSE(SameVersions(7, Ref(Parts{}), 7, Ref(Parts{0, 1})));
}

TEST(ManyVersion, CRCOfKnownVersions) {
    EXPECT_EQ(CRC(Ref(Parts{})), 0u);
    EXPECT_EQ(CRC(Ref(Parts{0, 0, 0})), 0u);
    // CRC-32/BZIP2 of the bytes 01 00 00 00.
    EXPECT_EQ(CRC(Ref(Parts{1})), 0xE496B833u);
    EXPECT_EQ(CRC(Ref(Parts{1, 0})), 0xE496B833u);
}

TEST(ManyVersion, SHA1OfKnownVersions) {
    InitializeOpenSSL(false);  // as start-up does before any digest
    // This is the SHA-1 of no bytes, so a version of zeros is digested as the empty text.
    EXPECT_EQ(ManyVersionToSHA1(Ref(Parts{})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(ManyVersionToSHA1(Ref(Parts{0, 0})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The digest covers the written text, here 1,2 without a line end. With -r the output begins
    // with the 40 hex digits.
    testsupport::ProcessResult openssl = testsupport::RunCommand("openssl sha1 -r", "1,2");
    ASSERT_EQ(openssl.exitCode, 0);
    EXPECT_EQ(ManyVersionToSHA1(Ref(Parts{1, 2})), openssl.output.substr(0, 40));
}

// Text, CRC and SHA-1 of random versions against Python's struct, zlib and
// hashlib.
TEST(ManyVersion, AgreesWithPythonOnRandomVersions) {
    InitializeOpenSSL(false);
    // A fixed seed gives the same versions on each run, so a failure can be repeated.
    std::mt19937 random(20240115);
    std::vector<Parts> versions;
    std::string input;
    for (int i = 0; i < 300; ++i) {
        Parts parts(random() % 12);
        for (uint32_t& p : parts) {
            switch (random() % 4) {
                case 0: p = 0; break;
                case 1: p = random() % 10; break;
                case 2: p = 4294967295u; break;
                default: p = static_cast<uint32_t>(random()); break;
            }
        }
        if (i % 7 == 0 && !parts.empty()) parts.back() = 0;  // trailing zeros
        versions.push_back(parts);
        // An empty version still adds an empty line, which keeps the answers in step with the
        // versions.
        for (size_t k = 0; k < parts.size(); ++k) input += (k ? " " : "") + std::to_string(parts[k]);
        input += "\n";
    }
    testsupport::ProcessResult oracle = testsupport::RunPython("oracles/manyversion.py", {}, input);
    ASSERT_EQ(oracle.exitCode, 0) << oracle.output;
    std::istringstream lines(oracle.output);
    for (const Parts& parts : versions) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        SCOPED_TRACE(line);
        // An answer is the text, the CRC in hex and the SHA-1, split by bars. For an empty text
        // the first bar stands at 0.
        size_t bar1 = line.find('|');
        size_t bar2 = line.find('|', bar1 + 1);
        std::string text = line.substr(0, bar1);
        uint32_t crc = static_cast<uint32_t>(std::stoul(line.substr(bar1 + 1, bar2 - bar1 - 1), nullptr, 16));
        EXPECT_EQ(ManyVersionToText(Ref(parts)).String(), text);
        EXPECT_EQ(CRC(Ref(parts)), crc);
        EXPECT_EQ(ManyVersionToSHA1(Ref(parts)), line.substr(bar2 + 1));
        // Every written part has a digit, so the text reads back.
        EXPECT_EQ(Read(text), Significant(Ref(parts)));
    }
}

}  // namespace
