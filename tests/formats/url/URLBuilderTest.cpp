#include "formats/url/URLBuilder.h"
#include "formats/url/URLEncodedData.h"
#include "foundation/streams/URLEncoder.h"
#include "formats/url/URLInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

std::string S(ConstData data) { return MakeString(data); }
std::string S(const URL& url) { return S(url.TextWithFragment()); }

using testsupport::Hex;
using testsupport::Unhex;

// The oracle's answers for a batch of inputs, one per input.
std::vector<std::string> Oracle(const std::string& script, const std::vector<std::string>& args,
                                const std::vector<std::string>& inputs) {
    std::vector<std::string> answers = testsupport::OracleLines(script, args, inputs);
    for (std::string& answer : answers) answer = Unhex(answer);
    return answers;
}

// The punctuation of a class: what Python's quote must be told is safe.
std::string Punctuation(const ByteSet& set) {
    std::string members;
    for (int b = 0; b < 256; ++b)
        if (set.Contains(static_cast<byte>(b)) && !isalnum(b)) members += static_cast<char>(b);
    return members;
}

std::vector<std::string> RandomTexts(uint32_t seed, size_t count) {
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i) {
        std::string text;
        for (int n = random() % 24; n > 0; --n) {
            // Mostly printable ASCII, where the classes differ, some of every byte.
            text += static_cast<char>(random() % 3 ? 0x20 + random() % 0x5F : random() % 256);
        }
        texts.push_back(text);
    }
    return texts;
}

std::string Decoded(const std::string& text, uint32_t room) {
    std::vector<byte> area(room);
    Buffer out(Data(area.data(), room));
    URLEncodedData(ConstData(text)).DecodeInto(out);
    return S(out.Used());
}

// ---- building ----------------------------------------------------------------

TEST(URLBuilderTest, PartsInOrder) {
    URLBuilder builder;
    builder.AddScheme("s");
    builder.AddAuthority("h");
    builder.AddPath(URLPath(ConstData("/a/b")));
    builder.AddQuery("q=1");
    EXPECT_EQ(S(builder.ReleaseResult()), "s://h/a/b?q=1");

    builder.AddScheme("s");
    builder.AddUserInfo("u v");
    builder.AddHost("h");
    builder.AddPort(8080);
    builder.MakePathAbsolute();
    builder.AddPathComponentName("a");
    builder.AddPathComponentParameter("p q");
    builder.AddPathComponentName("");
    builder.AddFragment("f g#h");
    EXPECT_EQ(S(builder.ReleaseResult()), "s://u%20v@h:8080/a;p%20q/#f%20g%23h");

    builder.AddScheme("mailto");
    builder.AddOpaquePart("a b?c/d");
    EXPECT_EQ(S(builder.ReleaseResult()), "mailto:a%20b?c/d");
}

TEST(URLBuilderTest, EncodedPartsAreCopied) {
    URLBuilder builder;
    builder.AddScheme("s");
    builder.AddAuthority(URLEncodedData(ConstData("h%20x")));
    builder.AddPathComponentName(URLEncodedData(ConstData("a%2fb")));
    builder.AddPathComponentParameter(URLEncodedData(ConstData("%3b")));
    builder.AddQuery(URLEncodedData(ConstData("a%26b")));
    builder.AddFragment(URLEncodedData(ConstData("%23")));
    EXPECT_EQ(S(builder.ReleaseResult()), "s://h%20x/a%2fb;%3b?a%26b#%23");

    builder.AddUserInfo(URLEncodedData(ConstData("u%40")));
    builder.AddHost("h");
    builder.AddPath(URLPath(ConstData("x")));
    EXPECT_EQ(S(builder.ReleaseResult()), "//u%40@h/x");

    builder.AddScheme("mailto");
    builder.AddOpaquePart(URLEncodedData(ConstData("a%20b")));
    EXPECT_EQ(S(builder.ReleaseResult()), "mailto:a%20b");
}

TEST(URLBuilderTest, ColonsThatCouldReadAsASchemeAreEscaped) {
    struct Row {
        std::function<void(URLBuilder&)> build;
        std::string expected;
    };
    const Row rows[] = {
        {[](URLBuilder& b) { b.AddAuthority("a b"); }, "//a%20b/"},
        {[](URLBuilder& b) { b.AddScheme("s"); b.AddPathComponentName("x:y"); }, "s:x:y"},
        {[](URLBuilder& b) { b.MakePathRelative(); b.AddPathComponentName("x:y"); }, "x%3ay"},
        {[](URLBuilder& b) { b.AddPathComponentName("a"); b.AddPathComponentName("x:y"); }, "a/x:y"},
        {[](URLBuilder& b) { b.AddPathComponentName("a:b"); b.AddPathComponentParameter("c:d"); }, "a%3ab;c%3ad"},
        {[](URLBuilder& b) { b.AddPathComponentName(URLEncodedData(ConstData("%41:b"))); }, "%41%3ab"},
        {[](URLBuilder& b) { b.AddPathComponent(URLPathComponent(ConstData("%41:b;c:d"))); }, "%41%3ab;c%3ad"},
        {[](URLBuilder& b) { b.AddPath(URLPath(ConstData("x:y/z:w"))); }, "x%3ay/z:w"},
        {[](URLBuilder& b) { b.AddPath(URLPath(ConstData("/x:y"))); }, "/x:y"},
        {[](URLBuilder& b) { b.MakePathAbsolute(); b.AddPathComponentName("x:y"); }, "/x:y"},
        {[](URLBuilder& b) { b.AddHost("h"); b.AddPath(URLPath(ConstData("x:y"))); }, "//h/x:y"},
        {[](URLBuilder& b) { b.AddPathComponentName("a b\xe9%"); }, "a%20b%e9%25"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        URLBuilder builder;
        row.build(builder);
        const URL url = builder.ReleaseResult();
        EXPECT_EQ(S(url), row.expected);
    }
    // What the builder escapes reads back without a scheme.
    EXPECT_FALSE(URLInfo(MakeRelativeURLFromFileName("x:y")).HasScheme());
}

TEST(URLBuilderTest, QueryElementsAndPorts) {
    URLBuilder builder;
    builder.AddQueryElement("a b", "c&d");
    EXPECT_EQ(S(builder.Text()), "?a+b=c%26d");
    builder.AddQueryElement("e", "~_.-");
    EXPECT_EQ(S(builder.ReleaseResult()), "?a+b=c%26d&e=%7e%5f%2e%2d");
    builder.AddQueryElement("x", "");  // the flags were reset with the text
    EXPECT_EQ(S(builder.ReleaseResult()), "?x=");

    const std::pair<uint32_t, std::string> ports[] = {{0, ":0"}, {8080, ":8080"}, {4294967295u, ":4294967295"}};
    for (const auto& [port, expected] : ports) {
        builder.AddPort(port);
        EXPECT_EQ(S(builder.ReleaseResult()), expected);
    }
}

TEST(URLBuilderTest, RelativeNames) {
    EXPECT_EQ(S(MakeRelativeURLFromDirectoryName("dir")), "dir/");
    EXPECT_EQ(S(MakeRelativeURLFromFileName("a:b/c")), "a%3ab%2fc");
    EXPECT_EQ(S(MakeRelativeURLFromFileName("")), "");
}

TEST(URLBuilderTest, LongURLsMoveToTheHeapAndAreHandedOver) {
    URLBuilder builder;
    builder.AddScheme("s");
    const byte* inlineStart = builder.Text().Start();
    builder.AddPathComponentName(ConstData(std::string(300, 'a')));
    const byte* heapStart = builder.Text().Start();
    EXPECT_NE(heapStart, inlineStart);
    const URL url = builder.ReleaseResult();
    EXPECT_EQ(url.TextWithFragment().Start(), heapStart);  // no copy
    EXPECT_EQ(S(url), "s:" + std::string(300, 'a'));
    EXPECT_EQ(builder.Text().Start(), inlineStart);
    EXPECT_TRUE(builder.Text().IsEmpty());

    // Growth by at least half the capacity: few moves for many appends.
    std::set<const byte*> blocks;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        builder.AddPathComponentName(" ");
        expected += i ? "/%20" : "%20";
        blocks.insert(builder.Text().Start());
    }
    EXPECT_LE(blocks.size(), 16u);
    EXPECT_EQ(S(builder.ReleaseResult()), expected);

    // A builder dropped with a heap block frees it (checked by the sanitizer).
    URLBuilder dropped;
    dropped.AddQuery(ConstData(std::string(1000, 'q')));
}

TEST(URLBuilderTest, EncodingAgreesWithPythonQuote) {
    const std::vector<std::string> texts = RandomTexts(5, 200);
    const std::pair<const char*, const ByteSet*> classes[] = {
        {"PChar", &URLEncoder::PChar()}, {"Regname", &URLEncoder::Regname()}, {"Uric", &URLEncoder::Uric()},
        {"UserInfo", &URLEncoder::UserInfo()}, {"RelPChar", &URLEncoder::RelPChar()}};
    for (const auto& [name, set] : classes) {
        SCOPED_TRACE(name);
        const std::vector<std::string> expected = Oracle("oracles/percent.py", {"quote", Hex(Punctuation(*set))}, texts);
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(Hex(texts[i]));
            URLBuilder builder;
            if (set == &URLEncoder::PChar()) {
                builder.AddScheme("");  // colon-safe: names take PChar
                builder.AddPathComponentName(ConstData(texts[i]));
                EXPECT_EQ(S(builder.Text()), ":" + expected[i]);
            } else if (set == &URLEncoder::RelPChar()) {
                builder.AddPathComponentName(ConstData(texts[i]));
                EXPECT_EQ(S(builder.Text()), expected[i]);
            } else if (set == &URLEncoder::Regname()) {
                builder.AddAuthority(ConstData(texts[i]));
                EXPECT_EQ(S(builder.Text()), "//" + expected[i] + "/");
            } else if (set == &URLEncoder::UserInfo()) {
                builder.AddUserInfo(ConstData(texts[i]));
                EXPECT_EQ(S(builder.Text()), "//" + expected[i] + "@");
            } else {
                builder.AddQuery(ConstData(texts[i]));
                EXPECT_EQ(S(builder.Text()), "?" + expected[i]);
            }
        }
    }
}

TEST(URLBuilderTest, QueryFormDecodesBackWithPython) {
    const std::vector<std::string> texts = RandomTexts(11, 200);
    std::vector<std::string> encoded;
    for (const std::string& text : texts) {
        URLBuilder builder;
        builder.AddQueryElement(ConstData(text), "v");
        const std::string query = S(builder.Text());
        // Only letters, digits, '+' and escapes: nothing a query parser could misread.
        for (char c : query.substr(1, query.size() - 3)) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '%');
        encoded.push_back(query.substr(1, query.size() - 3));
    }
    const std::vector<std::string> decoded = Oracle("oracles/urls.py", {"unquote_plus"}, encoded);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(decoded[i], texts[i]) << encoded[i];
}

// ---- decoding --------------------------------------------------------------------------

TEST(URLEncodedDataTest, Decoding) {
    struct Row {
        std::string text, decoded, stringy;
    };
    const Row rows[] = {
        {"a%41%4", "aA%4", "aA"}, {"a%zz", "a%zz", "a%zz"}, {"a+b", "a+b", "a+b"}, {"%", "%", ""},
        {"%7e%7E", "~~", "~~"},   {"%%41", "%A", "%A"},     {"%4%41", "%4A", "%4A"}, {"%00x", std::string("\0x", 2), std::string("\0x", 2)},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Decoded(row.text, 64), row.decoded);
        EXPECT_EQ(S(URLToStringy(ConstData(row.text)).AsConstData()), row.stringy);
    }
    EXPECT_EQ(URLToStringy(ConstData()).GetSize(), 0u);
    // Never past the room it has.
    EXPECT_EQ(Decoded("abc%41", 2), "ab");
    EXPECT_EQ(Decoded("a%4", 2), "a%");
    EXPECT_EQ(Decoded("a%4", 0), "");
}

TEST(URLEncodedDataTest, Equality) {
    struct Row {
        std::string a, b;
        bool equal;
    };
    const Row rows[] = {
        {"%7e", "~", true},   {"%7e", "%7E", true}, {"%", "%", true},     {"%4", "J", false},
        {"%4", "%4", true},   {"%41", "%4", false}, {"a", "ab", false},   {"", "", true},
        {"%2", "%2", true},   {"%zz", "%zz", true}, {"%25", "%", true},   {"%2541", "%41", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.a + " == " + row.b);
        EXPECT_EQ(URLEncodedData(ConstData(row.a)) == URLEncodedData(ConstData(row.b)), row.equal);
        EXPECT_EQ(URLEncodedData(ConstData(row.b)) == URLEncodedData(ConstData(row.a)), row.equal);
    }
}

TEST(URLEncodedDataTest, AgreesWithPythonUnquote) {
    // Texts rich in escapes, whole and cut off.
    std::mt19937 random(3);
    const std::vector<std::string> pieces = {"%41", "%4", "%", "%e9", "%E9", "A", "\xe9", "+", "%zz", "%2", "a"};
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (int n = random() % 6; n > 0; --n) text += pieces[random() % pieces.size()];
        texts.push_back(text);
    }
    const std::vector<std::string> unquoted = Oracle("oracles/percent.py", {"unquote"}, texts);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(Decoded(texts[i], 64), unquoted[i]);
        // Equal exactly when Python decodes both to the same bytes.
        const size_t j = (i * 7 + 1) % texts.size();
        EXPECT_EQ(URLEncodedData(ConstData(texts[i])) == URLEncodedData(ConstData(texts[j])), unquoted[i] == unquoted[j])
            << texts[j];
        // URLToStringy drops only an escape cut off at the very end.
        const std::string stringy = S(URLToStringy(ConstData(texts[i])).AsConstData());
        EXPECT_TRUE(unquoted[i].starts_with(stringy));
        EXPECT_LE(unquoted[i].size() - stringy.size(), 2u);
    }
}

}  // namespace
