#include "actions/script/ActionSyntaxError.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

struct SentenceRow {
    std::function<void()> raise;
    const char* className;  // what() of the thrown object; "" when not a syntax error
    const char* sentence;
};

TEST(ActionSyntaxError, EveryErrorHasItsSentenceAndName) {
    const SentenceRow rows[] = {
        {[] { throw ElseifWithoutIf(3); }, "ElseifWithoutIf", "ElseIf encountered without If."},
        {[] { throw ElseWithoutIf(3); }, "ElseWithoutIf", "Else encountered without If."},
        {[] { throw EndifWithoutIf(3); }, "EndifWithoutIf", "Endif encountered without If."},
        {[] { throw ElseifAfterElse(3); }, "ElseifAfterElse", "Elseif encountered after Else."},
        {[] { throw ElseAfterElse(3); }, "ElseAfterElse", "Else encountered after Else."},
        {[] { throw MissingEndif(3); }, "MissingEndif", "Missing Endif."},
        {[] { throw MissingCreateFileDelimiter(3); }, "MissingCreateFileDelimiter",
         "Missing 'createfile until' end delimiter."},
        {[] { throw SubstitutionError(3); }, "SubstitutionError", "Relevance substitution error."},
        {[] { throw UnknownCommand(3); }, "UnknownCommand", "Unknown action command."},
        {[] { throw PrefetchCommandSyntaxError(3); }, "PrefetchCommandSyntaxError", "Prefetch command syntax error."},
        {[] { throw DownloadNameError(3); }, "DownloadNameError", "Download name is invalid."},
        // Syntax errors without a sentence of their own.
        {[] { throw MissingCreateFileEndDelimiter(3); }, "MissingCreateFileEndDelimiter",
         "Non-specific syntax error."},
        {[] { throw ActionSyntaxError(3); }, "ActionSyntaxError", "Non-specific syntax error."},
        // Anything else.
        {[] { throw FormatError(); }, "", "Unknown ActionSyntaxError."},
        {[] { throw std::runtime_error("x"); }, "", "Unknown ActionSyntaxError."},
        {[] { throw 7; }, "", "Unknown ActionSyntaxError."},
    };
    for (const SentenceRow& row : rows) {
        SCOPED_TRACE(row.sentence);
        try {
            row.raise();
            FAIL() << "nothing thrown";
        } catch (...) {
            EXPECT_EQ(GetActionSyntaxErrorString(), row.sentence);
        }
        try {
            row.raise();
        } catch (const ActionSyntaxError& error) {
            EXPECT_STREQ(error.what(), row.className);
            EXPECT_EQ(error.LineNumber(), 3u);
        } catch (...) {
            EXPECT_STREQ("", row.className);
        }
    }
}

TEST(ActionSyntaxError, OutsideAHandlerTheSentenceIsTheUnknownOne) {
    EXPECT_EQ(GetActionSyntaxErrorString(), "Unknown ActionSyntaxError.");
}

}  // namespace
