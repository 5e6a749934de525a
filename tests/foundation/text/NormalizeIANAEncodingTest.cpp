/*
 * Charset names are turned into one agreed lower-case spelling, and two names are equal when they
 * stand for the same charset. Table-driven cases feed each name through Normalized, which builds
 * an IANANamedTextEncoding, normalizes it and returns the text. The constructor sets the length
 * limit, so a name that is too long fails before normalization or comparison is reached.
 */
#include "foundation/text/NormalizeIANAEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Normalized(const char* name) { return NormalizeIANAEncoding(IANANamedTextEncoding(name)).String(); }

TEST(NormalizeIANAEncoding, MapsEveryAliasToItsCharset) {
    struct Case {
        const char* alias;
        const char* name;
    };
    const Case cases[] = {
        {"ansi_x3.4-1968", "us-ascii"}, {"ansi_x3.4-1986", "us-ascii"},  {"ascii", "us-ascii"},
        {"cp367", "us-ascii"},          {"cp819", "iso-8859-1"},         {"csascii", "us-ascii"},
        {"csisolatin1", "iso-8859-1"},  {"ibm367", "us-ascii"},          {"ibm819", "iso-8859-1"},
        {"iso-ir-100", "iso-8859-1"},   {"iso-ir-6", "us-ascii"},        {"iso646-us", "us-ascii"},
        {"iso_646.irv:1991", "us-ascii"}, {"iso_8859-1", "iso-8859-1"},  {"iso_8859-1:1987", "iso-8859-1"},
        {"l1", "iso-8859-1"},           {"latin1", "iso-8859-1"},        {"us", "us-ascii"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        EXPECT_EQ(Normalized(c.alias), c.name);
        std::string upper = c.alias;
        // The inner cast matters: std::toupper is undefined for negative values, which a plain
        // char can hold.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(Normalized(upper.c_str()), c.name);
    }
}

TEST(NormalizeIANAEncoding, OtherNamesAreOnlyLowerCased) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // An alias must match as a whole: "latin" and "l1 " with its trailing space stay as they are.
    // The 0xC9 bytes come back unchanged, so lower-casing touches ASCII letters and not Latin-1
    // ones.
    const Case cases[] = {
        {"Latin1", "iso-8859-1"}, {"UTF-8", "utf-8"},   {"ISO-8859-1", "iso-8859-1"},
        {"US-ASCII", "us-ascii"}, {"UTF-16", "utf-16"}, {"", ""},
        {"latin", "latin"},       {"l1 ", "l1 "},       {"\xC9t\xC9", "\xC9t\xC9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Normalized(c.name), c.expected);
    }
    // 48 bytes is the longest name accepted, and it must come back uncut.
    const std::string longest(48, 'Q');
    EXPECT_EQ(Normalized(longest.c_str()), std::string(48, 'q'));
}

TEST(IANANamedTextEncoding, ComparesAsCharsets) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"ISO_8859-1", "l1", true},  {"Latin1", "ISO-8859-1", true}, {"US", "ANSI_X3.4-1968", true},
        {"X-Mine", "x-mine", true},  {"utf-8", "UTF-8", true},       {"latin1", "us-ascii", false},
        {"utf-8", "utf8", false},    {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(IANANamedTextEncoding(c.a) == IANANamedTextEncoding(c.b), c.equal);
        // Swapping the operands must give the same answer.
        EXPECT_EQ(IANANamedTextEncoding(c.b) == IANANamedTextEncoding(c.a), c.equal);
    }
}

TEST(IANANamedTextEncoding, NamesLongerThan48BytesAreRefused) {
    const std::string name(49, 'a');
    EXPECT_THROW(IANANamedTextEncoding{name.c_str()}, ConstDataCapacityExceeded);
    // Dropping one of the 49 letters leaves 48, the largest length that fits.
    EXPECT_NO_THROW(IANANamedTextEncoding{name.substr(1).c_str()});
}

}  // namespace
