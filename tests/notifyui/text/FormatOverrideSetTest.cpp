// Translation files: the line, key and value rules of ".xlat" texts against
// Python's reading of the same bytes, and the stack of files in force (the
// later one asked first, the earlier filling its gaps).
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "notifyui/text/FormatErrors.h"
#include "notifyui/text/FormatFile.h"
#include "notifyui/text/FormatOverrideContext.h"
#include "notifyui/text/UFormat.h"
#include "runtime/files/FileErrors.h"
#include "support/TestSupport.h"

namespace {

UStringRef<UTF8> View(const std::string& text) { return EncodingCast<UStringRef<UTF8>>(text); }
UStringRef<UTF8> View(const char* text) { return EncodingCast<UStringRef<UTF8>>(text); }
std::string Text(UStringRef<UTF8> text) { return std::string(reinterpret_cast<const char*>(text.begin), text.Length()); }

std::string Hex(UStringRef<UTF8> text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t* p = text.begin; p < text.end; ++p) {
        hex += digits[*p >> 4];
        hex += digits[*p & 15];
    }
    return hex;
}

std::string PairsAsHexLines(const FormatOverrideSet& set) {
    std::string lines;
    for (const auto& pair : set.Pairs()) lines += Hex(pair.key) + "\t" + Hex(pair.value) + "\n";
    return lines;
}

std::string Lookup(const FormatOverrideSet& set, const std::string& key) {
    try {
        return "=" + Text(set[View(key)]);
    } catch (const FormatOverrideNotFound&) {
        return "not found";
    }
}

class TranslationFile : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = m_directory.Path() + "/" + name;
        testsupport::WriteWholeFile(path, bytes);
        return path;
    }
    testsupport::TempDir m_directory;
};

TEST(FormatOverrideSet, LinesKeysAndValues) {
    const std::string text =
        "\xEF\xBB\xBF" "first\tone\r\n"
        "second\ttwo\r\n"
        "key\tmiddle\tlast\n"
        "\tno key\n"
        "no tab at all\n"
        "empty\t\n"
        "dup\tz\n"
        "dup\ta\n"
        "  spaced \t kept \r"
        "final\tunended";
    const FormatOverrideSet set(View(text));
    struct Case {
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF" "first", "=one"}, {"first", "not found"}, {"second", "=two"},  {"key", "=last"},
        {"", "not found"},                {"no tab at all", "not found"},            {"empty", "="},
        {"dup", "=a"},                    {"  spaced ", "= kept "},                  {"final", "=unended"},
        {"fina", "not found"},            {"finalx", "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Lookup(set, c.key), c.expected);
    }
    // CR LF ends a line and then an empty one: nothing else is added.
    EXPECT_EQ(set.Pairs().size(), 8u);
}

// The order of keys and values is the bytes' unsigned order, a proper
// prefix first, as std::string compares: random texts sharing beginnings
// of every length around the eight-byte steps, with bytes above 0x7F.
TEST(FormatOverrideSet, KeysCompareInByteOrder) {
    std::mt19937 random(51);
    const std::string bytes = "ab\x7F\x80\xFF";
    auto sign = [](int n) { return (n > 0) - (n < 0); };
    for (int round = 0; round < 4000; ++round) {
        std::string shared;
        for (size_t n = random() % 20; n > 0; --n) shared += bytes[random() % bytes.size()];
        std::string a = shared;
        std::string b = shared;
        for (size_t n = random() % 12; n > 0; --n) a += bytes[random() % bytes.size()];
        for (size_t n = random() % 12; n > 0; --n) b += bytes[random() % bytes.size()];
        SCOPED_TRACE(Hex(View(a)) + " / " + Hex(View(b)));
        ASSERT_EQ(sign(CompareUTF8(View(a), View(b))), sign(a.compare(b)));
    }
}

TEST_F(TranslationFile, PairsAgreeWithPythonsReading) {
    std::mt19937 random(51);
    const std::string alphabet = "ab\t\t\r\n\xC3\xA9{}_ ";
    std::vector<std::string> paths;
    std::string ours;
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        const size_t length = random() % 400;
        for (size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
        paths.push_back(Write("random" + std::to_string(round) + ".xlat", bytes));
        const FormatFile file(FileLocation(paths.back().c_str()));
        EXPECT_EQ(file.Length(), bytes.size());
        ours += PairsAsHexLines(file.Overrides()) + "==\n";
    }
    const testsupport::ProcessResult python = testsupport::RunPython("notifyui/xlat_pairs.py", paths);
    ASSERT_EQ(python.exitCode, 0);
    EXPECT_EQ(ours, python.output);
}

TEST_F(TranslationFile, TheLaterFileIsAskedFirstAndTheEarlierFillsItsGaps) {
    const FormatFile earlier(FileLocation(Write("earlier.xlat", "both\tearlier\nonly earlier\tfrom earlier\n").c_str()));
    const FormatFile later(FileLocation(Write("later.xlat", "both\tlater\nonly later\tfrom later\n").c_str()));
    FormatOverrideContext context;
    std::optional<FormatOverrideScope> first(std::in_place, earlier.Overrides(), context);
    {
        const FormatOverrideScope second(later.Overrides(), context);
        EXPECT_EQ(context.Count(), 2u);
        EXPECT_EQ(Text(context.Override(View("both"), View("default"))), "later");
        EXPECT_EQ(Text(context.Override(View("only earlier"), View("default"))), "from earlier");
        EXPECT_EQ(Text(context.Override(View("only later"), View("default"))), "from later");
        EXPECT_EQ(Text(context.Override(View("neither"), View("default"))), "default");
    }
    EXPECT_EQ(Text(context.Override(View("both"), View("default"))), "earlier");
    first.reset();
    EXPECT_EQ(context.Count(), 0u);
    EXPECT_EQ(Text(context.Override(View("both"), View("default"))), "default");
}

TEST_F(TranslationFile, TheFileLayersErrorsPassOn) {
    EXPECT_THROW(FormatFile(FileLocation((m_directory.Path() + "/missing.xlat").c_str())), FileNotFoundError);
    const FormatFile empty(FileLocation(Write("empty.xlat", "").c_str()));
    EXPECT_TRUE(empty.Overrides().Pairs().empty());
}

}  // namespace
