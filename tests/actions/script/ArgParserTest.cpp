#include "actions/script/ArgParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(const std::string& text, bool keepQuotes) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    ArgParser parser;
    std::vector<std::string> tokens;
    for (const char* token = parser.GetFirstArg(copy.data(), keepQuotes); token;
         token = parser.GetNextArg(keepQuotes)) {
        tokens.emplace_back(token);
    }
    return tokens;
}

struct TokenRow {
    const char* text;
    std::vector<std::string> plain;  // quotes removed
    std::vector<std::string> kept;   // quotes kept
};

TEST(ArgParser, SplitsAtWhiteSpaceOutsideQuotes) {
    const TokenRow rows[] = {
        {"one  two\tthree", {"one", "two", "three"}, {"one", "two", "three"}},
        // Quotes group, and the token goes on after them up to white space.
        {"a\"b c\"d", {"ab cd"}, {"a\"b c\"d"}},
        {"x a\"b c\"d y", {"x", "ab cd", "y"}, {"x", "a\"b c\"d", "y"}},
        // Two quotes make an empty token, followed by white space or not.
        {"\"\" next", {"", "next"}, {"\"\"", "next"}},
        {"first \"\"", {"first", ""}, {"first", "\"\""}},
        {"a\"\"b", {"ab"}, {"a\"\"b"}},
        // An unclosed quote runs to the end, white space and all.
        {"\"abc def", {"abc def"}, {"\"abc def"}},
        {"go \"on and\ton", {"go", "on and\ton"}, {"go", "\"on and\ton"}},
        // Backspace is white space, vertical tab is not.
        {"a\bb", {"a", "b"}, {"a", "b"}},
        {"a\vb", {"a\vb"}, {"a\vb"}},
        {"\r\n a \r\n", {"a"}, {"a"}},
        {"", {}, {}},
        {" \t\r\n\b ", {}, {}},
        // Many quotes cost one pass; each is removed or kept.
        {"\"a\"\"b\"\"c\" z", {"abc", "z"}, {"\"a\"\"b\"\"c\"", "z"}},
    };
    for (const TokenRow& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Tokens(row.text, false), row.plain);
        EXPECT_EQ(Tokens(row.text, true), row.kept);
    }
    // The example from the language's description, by length.
    EXPECT_EQ(Tokens("a\"b c\"d", false).at(0).size(), 5u);
    EXPECT_EQ(Tokens("a\"b c\"d", true).at(0).size(), 7u);
}

TEST(ArgParser, NullTextAndExhaustedCursorGiveNoToken) {
    ArgParser parser;
    EXPECT_EQ(parser.GetFirstArg(nullptr, false), nullptr);
    EXPECT_EQ(parser.GetNextArg(false), nullptr);
    char text[] = "only";
    EXPECT_STREQ(parser.GetFirstArg(text, false), "only");
    EXPECT_EQ(parser.GetNextArg(false), nullptr);
    EXPECT_EQ(parser.GetNextArg(true), nullptr);
}

TEST(ArgParser, WhiteSpaceIsExactlyFiveBytes) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const bool expected = b == ' ' || b == '\t' || b == 0x08 || b == '\n' || b == '\r';
        EXPECT_EQ(ArgParser::IsWhiteSpace(static_cast<char>(b)), expected);
    }
}

}  // namespace
