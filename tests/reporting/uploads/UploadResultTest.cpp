#include "reporting/uploads/UploadResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Form = UploadResult::Form;

TEST(UploadResultTest, ReadsTheThreeFieldsOfASuccess) {
    struct Row {
        std::string value;
        Form form;
        uint64_t held;
        uint64_t rate;
        uint32_t limit;
    } const rows[] = {
        {"Success=200,0,0", Form::cGood, 200, 0, 0},
        {"success=5000,1024,65536", Form::cGood, 5000, 1024, 65536},
        {"SUCCESS=1,2,3", Form::cGood, 1, 2, 3},
        // Each value is the first run of digits of its own field.
        {"Success= 12 bytes, rate 7/s ,limit=99;", Form::cGood, 12, 7, 99},
        {"Success=,,", Form::cGood, 0, 0, 0},
        {"Success=x,y,z9", Form::cGood, 0, 0, 9},
        // The third field runs to the end, commas included.
        {"Success=4,5,,6", Form::cGood, 4, 5, 6},
        // 64-bit values; runs too long for their type give its largest value.
        {"Success=4294967296,18446744073709551615,4294967295", Form::cGood, 4294967296u, UINT64_MAX, UINT32_MAX},
        {"Success=18446744073709551616,0,4294967296", Form::cGood, UINT64_MAX, 0, UINT32_MAX},
        {"Success=200", Form::cNoFirstComma, 0, 0, 0},
        {"Success=", Form::cNoFirstComma, 0, 0, 0},
        {"Success=200,5", Form::cNoSecondComma, 0, 0, 0},
        {"Success=200,", Form::cNoSecondComma, 0, 0, 0},
        {"", Form::cNoSuccess, 0, 0, 0},
        {"Success", Form::cNoSuccess, 0, 0, 0},
        {"Succes=1,2,3", Form::cNoSuccess, 0, 0, 0},
        {" Success=1,2,3", Form::cNoSuccess, 0, 0, 0},
        {"Failure=1,2,3", Form::cNoSuccess, 0, 0, 0},
        // Only letters have a case: 0x1D is not '=' in another case.
        {"Success\x1d" "1,2,3", Form::cNoSuccess, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const UploadResult result = UploadResult::Parse(ConstData(row.value));
        EXPECT_EQ(result.form, row.form);
        EXPECT_EQ(result.held, row.held);
        EXPECT_EQ(result.rate, row.rate);
        EXPECT_EQ(result.limit, row.limit);
    }
}

TEST(UploadResultTest, StopsAtTheSpanEndNotAtANul) {
    const std::string value("Success=1\0,2,3", 14);
    const UploadResult result = UploadResult::Parse(ConstData(value.data(), static_cast<uint32_t>(value.size())));
    EXPECT_EQ(result.form, Form::cGood);
    EXPECT_EQ(result.held, 1u);
    EXPECT_EQ(result.limit, 3u);
    // A value cut short inside the prefix is no success.
    EXPECT_EQ(UploadResult::Parse(ConstData(value.data(), 7)).form, Form::cNoSuccess);
}

}  // namespace
