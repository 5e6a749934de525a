/*
 * Fixes how a path text is trimmed, split into its last name, joined and compared, and how the
 * comparison that ignores ASCII case behaves. The constructors drop trailing slashes while
 * SetFullPathName keeps the text as given, which the join tests use to get parents that end in a
 * slash. The random comparison test first collects its queries, sends them to one Python run and
 * then reads the answers back in the same order.
 */
#include "foundation/strings/FileLocation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

// The queries separate their fields by spaces, so the texts travel in hex, where bytes such as
// 0x80 do no harm.
std::string Hex(const std::string& text) { return testsupport::HexOrDash(text); }

// Reduces a comparison to -1, 0 or 1: for -7 it is 0 - 1 = -1.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(FileLocation, TrailingSlashesGoButTheRootStays) {
    struct Row {
        const char* path;
        const char* expected;
        // What follows the last slash, so a path without a slash, such as "a", has an empty name,
        // as the root does.
        const char* name;
    };
    // Slashes are dropped at the end only: "///" keeps one as the root, and the two at the start
    // of "//etc" stay.
    const Row rows[] = {
        {"/var/tmp/", "/var/tmp", "tmp"},
        {"/var/tmp///", "/var/tmp", "tmp"},
        {"/var/tmp", "/var/tmp", "tmp"},
        {"/", "/", ""},
        {"///", "/", ""},
        {"a/", "a", ""},
        {"a", "a", ""},
        {"", "", ""},
        {"//etc", "//etc", "etc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        FileLocation location(row.path);
        EXPECT_STREQ(location.FullPathName(), row.expected);
        EXPECT_STREQ(location.Name(), row.name);
        EXPECT_STREQ(MakeFileLocation(row.path).FullPathName(), row.expected);
    }
}

TEST(FileLocation, EmptyLocation) {
    FileLocation empty;
    EXPECT_STREQ(empty.FullPathName(), "");
    EXPECT_STREQ(empty.Name(), "");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(FileLocation(static_cast<const char*>(nullptr)).FullPathName(), "");
    EXPECT_TRUE(empty == FileLocation(""));
    // An empty location is not less than another empty one, as an ordering must have it.
    EXPECT_FALSE(empty < FileLocation(""));
    EXPECT_TRUE(empty < FileLocation("a"));
}

TEST(FileLocation, NameIsInsideTheLocationsText) {
    FileLocation location("/var/log/messages");
    const char* name = location.Name();
    EXPECT_STREQ(name, "messages");
    // "/var/log/" has nine characters. The name is a pointer into the path text and no copy, so it
    // is tied to that text.
    EXPECT_EQ(name, location.FullPathName() + 9);
}

TEST(FileLocation, JoinUsesExactlyOneSeparatorBetweenNonEmptyParts) {
    struct Row {
        const char* parent;
        const char* name;
        const char* expected;
        const char* leaf;
    };
    // A slash goes in whenever both parts have text, whatever they begin or end with: "/" and
    // "etc" give "//etc". The name loses its trailing slashes before that is decided, so an empty
    // parent with "///" stays empty.
    const Row rows[] = {
        {"/var", "log/", "/var/log", "log"},
        {"/var", "log", "/var/log", "log"},
        {"", "a", "a", ""},
        {"/var", "", "/var", "var"},
        {"/var", nullptr, "/var", "var"},
        {"", "///", "", ""},
        {"/", "etc", "//etc", "etc"},
        {"/var/", "log", "/var//log", "log"},
        {"/var", "/log", "/var//log", "log"},
        {"/var", "a/b//", "/var/a/b", "b"},
        {"", "/", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.parent) + " + " + (row.name ? row.name : "(null)"));
        // The parent is set verbatim so that its trailing slash survives.
        FileLocation parent;
        parent.SetFullPathName(row.parent);
        FileLocation joined(parent, row.name);
        EXPECT_STREQ(joined.FullPathName(), row.expected);
        EXPECT_STREQ(joined.Name(), row.leaf);
        // A null name can be given to the constructor for C strings alone, so that row is left out
        // for the byte span.
        if (row.name) {
            FileLocation fromBytes(parent, ConstData(row.name));
            EXPECT_STREQ(fromBytes.FullPathName(), row.expected);
        }
    }
}

TEST(FileLocation, JoinOfTwoEmptyPartsIsTheEmptyLocation) {
    FileLocation joined{FileLocation(), "//"};
    EXPECT_TRUE(joined.IsEmpty());
    EXPECT_STREQ(joined.FullPathName(), "");
    // The braces matter: with parentheses this line would declare a function instead of an object.
    FileLocation fromBytes{FileLocation(), ConstData()};
    EXPECT_TRUE(fromBytes.IsEmpty());
}

TEST(FileLocation, JoinFromBytesTakesOnlyTheSpan) {
    const char text[] = "logfile";
    // No NUL follows the three bytes, so the join has to go by the length of the span and not read
    // on into "file".
    FileLocation joined(FileLocation("/var"), ConstData(text, 3u));
    EXPECT_STREQ(joined.FullPathName(), "/var/log");
    // The path text ends where a NUL stands, as the file system will read it.
    const char withNul[] = {'a', 0, 'b'};
    FileLocation cut(FileLocation("/var"), ConstData(withNul, 3u));
    EXPECT_STREQ(cut.FullPathName(), "/var/a");
}

TEST(FileLocation, SetFullPathNameKeepsTheTextAsGiven) {
    FileLocation location("/x");
    location.SetFullPathName("/a/");
    EXPECT_STREQ(location.FullPathName(), "/a/");
    EXPECT_STREQ(location.Name(), "");
    // Its own text, and a text inside its own text.
    location.SetFullPathName(location.FullPathName());
    EXPECT_STREQ(location.FullPathName(), "/a/");
    location.SetFullPathName(location.FullPathName() + 1);
    EXPECT_STREQ(location.FullPathName(), "a/");
    location.SetFullPathName(nullptr);
    EXPECT_TRUE(location.IsEmpty());
}

TEST(FileLocation, CopiesAreDeep) {
    FileLocation original("/var/log");
    FileLocation copy(original);
    // The addresses differ, so each location has its own text, and the change to original below
    // cannot reach copy.
    EXPECT_NE(copy.FullPathName(), original.FullPathName());
    original.SetFullPathName("/other");
    EXPECT_STREQ(copy.FullPathName(), "/var/log");

    FileLocation assigned;
    assigned = copy;
    // Assigning a location to itself must not lose the text.
    assigned = assigned;
    EXPECT_STREQ(assigned.FullPathName(), "/var/log");
    assigned = FileLocation();
    EXPECT_TRUE(assigned.IsEmpty());

    FileLocation moved(std::move(copy));
    EXPECT_STREQ(moved.FullPathName(), "/var/log");
    EXPECT_STREQ(FileLocation(FileLocation()).FullPathName(), "");
}

TEST(FileLocation, ComparisonIgnoresAsciiCase) {
    FileLocation upper("/Var/Log");
    FileLocation lower("/var/log");
    EXPECT_TRUE(upper == lower);
    EXPECT_FALSE(upper != lower);
    EXPECT_FALSE(upper < lower);
    EXPECT_FALSE(lower < upper);
    EXPECT_TRUE(FileLocation("/var/a") < FileLocation("/VAR/B"));
    EXPECT_TRUE(FileLocation("/var/a") != FileLocation("/var/b"));
    // Letters are folded down: '_' (95) sorts before every letter.
    EXPECT_TRUE(FileLocation("/_") < FileLocation("/A"));
    // Bytes above 127 are not letters and match only themselves.
    EXPECT_FALSE(FileLocation("/\xc4") == FileLocation("/\xe4"));

    // The set treats two locations as one if neither is less than the other, so "/tmp/a" is not
    // added beside "/tmp/A".
    std::set<FileLocation> files{FileLocation("/tmp/A"), FileLocation("/tmp/a"), FileLocation("/tmp/b")};
    EXPECT_EQ(files.size(), 2u);
}

TEST(CompareIgnoreCase, AgreesWithPythonsAsciiLowering) {
    std::mt19937 random(20240601);
    // '@', '[', '`' and '{' are the direct neighbours of the two letter ranges, where a wrong
    // bound in the folding would show.
    const std::string alphabet = "aAbBzZ_/@[`{09.\x7f\x80\xe4\xc4";
    auto make = [&] {
        std::string text;
        // Texts of 0 to 4 characters are short enough for empty ones and common beginnings to come
        // up often.
        unsigned length = random() % 5;
        for (unsigned i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        return text;
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    std::ostringstream input;
    for (int i = 0; i < 400; ++i) {
        std::string a = make();
        std::string b = random() % 4 ? make() : a;
        // Same letters in other cases now and then, so that equality is exercised.
        if (random() % 3 == 0) {
            b = a;
            for (char& c : b) {
                // Flipping 0x20 switches the case of an ASCII letter. isalpha needs the cast,
                // since a negative char is outside the values it accepts.
                if (random() % 2 && std::isalpha(static_cast<unsigned char>(c))) c ^= 0x20;
            }
        }
        pairs.emplace_back(a, b);
        input << "casecmp " << Hex(a) << " " << Hex(b) << "\n";
    }
    testsupport::ProcessResult oracle = testsupport::RunPython("oracles/texts.py", {}, input.str());
    ASSERT_EQ(oracle.exitCode, 0);
    std::istringstream answers(oracle.output);
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(Hex(a) + " vs " + Hex(b));
        // Sign cannot give 2, so if the answers run out the value stays and the comparison fails.
        int expected = 2;
        answers >> expected;
        // Just the sign is compared, as the size of the result is not part of what Python answers.
        EXPECT_EQ(Sign(CompareIgnoreCase(a.c_str(), b.c_str())), expected);
    }
}

TEST(CompareIgnoreCase, LimitedLengthAndNullTexts) {
    EXPECT_EQ(CompareIgnoreCaseN("ABCdef", "abcXYZ", 3), 0);
    // The first three letters match without regard to case; the fourth pair, 'd' and 'x', decides.
    EXPECT_LT(CompareIgnoreCaseN("ABCdef", "abcXYZ", 4), 0);
    EXPECT_EQ(CompareIgnoreCaseN("x", "y", 0), 0);
    // A null text counts as empty: equal to "", before "a", and after nothing.
    EXPECT_EQ(CompareIgnoreCase(nullptr, ""), 0);
    EXPECT_LT(CompareIgnoreCase(nullptr, "a"), 0);
    EXPECT_GT(CompareIgnoreCaseN("a", nullptr, 5), 0);
}

}  // namespace
