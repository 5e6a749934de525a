/*
 * Encodes and decodes tables of byte strings, then sends all 256 byte values through both
 * directions to show that decoding undoes encoding. Bytes in the keep set pass unchanged and the
 * others become a percent sign with two lowercase hex digits.
 */
#include "foundation/streams/URLEncoder.h"
#include "foundation/bytes/ByteSet.h"
#include "foundation/strings/PercentCoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PercentCodingTest, Encode) {
    struct Row {
        // A std::string carries its length, so a row can hold a NUL byte.
        std::string data;
        const ByteSet& keep;
        std::string expected;
    } rows[] = {
        {" ", ByteSet::None(), "%20"},
        {"", ByteSet::None(), ""},
        {"a b", URLEncoder::Unreserved(), "a%20b"},
        {"50%\xff/", URLEncoder::Unreserved(), "50%25%ff%2f"},
        {std::string("\0", 1), ByteSet::All(), std::string("\0", 1)},
        {"x/y", URLEncoder::Uric(), "x/y"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.data);
        EXPECT_EQ(PercentEncode(ConstData(row.data), row.keep), row.expected);
    }
}

// In "%%41" the first percent sign lacks two hex digits and stays literal; decoding resumes at the
// very next byte and turns %41 into A. A plus sign is not read as a blank.
TEST(PercentCodingTest, Decode) {
    struct Row {
        std::string data;
        std::string expected;
    } rows[] = {
        {"%41%4", "A%4"},  // a cut-off escape at the end stays literal
        {"100%", "100%"},
        {"%4", "%4"},
        {"%", "%"},
        {"%zz", "%zz"},
        {"%4z", "%4z"},
        {"%%41", "%A"},
        {"a+b", "a+b"},
        {"%7e%7E", "~~"},
        {"%00", std::string("\0", 1)},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.data);
        EXPECT_EQ(PercentDecode(ConstData(row.data)), row.expected);
    }
}

TEST(PercentCodingTest, RoundTripOfEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string encoded = PercentEncode(ConstData(all), URLEncoder::Unreserved());
    EXPECT_EQ(PercentDecode(ConstData(encoded)), all);
    EXPECT_EQ(PercentDecode(ConstData(PercentEncode(ConstData(all), ByteSet::None()))), all);
}

}  // namespace
