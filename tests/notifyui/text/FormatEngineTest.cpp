// The format engine: segmenting, the reserved and free variables, binding
// values by the key's order and composing the (translated) format, and the
// integer pictures with translated signs, digits and layouts.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "notifyui/text/FormatErrors.h"
#include "notifyui/text/FormatOverrideContext.h"
#include "notifyui/text/IntegerFormatter.h"
#include "notifyui/text/UFormat.h"

namespace {

UStringRef<UTF8> View(const std::string& text) { return EncodingCast<UStringRef<UTF8>>(text); }
UStringRef<UTF8> View(const char* text) { return EncodingCast<UStringRef<UTF8>>(text); }

std::string Text(const AutoUString<UTF8>& text) { return std::string(reinterpret_cast<const char*>(text.Begin()), text.Length()); }

std::string Repeated(const std::string& text, int times) {
    std::string made;
    for (int i = 0; i < times; ++i) made += text;
    return made;
}

// The composed text, or the class name of what composing threw.
std::string Compose(const std::string& key, const std::string& format, const std::vector<std::string>& values) {
    std::vector<UStringRef<UTF8>> views;
    for (const std::string& value : values) views.push_back(View(value));
    std::vector<FormatBinding> bindings(values.size());
    try {
        MakeFormatParameterBindings(View(key), views.data(), static_cast<uint32_t>(views.size()), bindings.data());
        return Text(ComposeFormat(View(format), FormatBindings{bindings.data(), bindings.data() + bindings.size()}));
    } catch (const DebuggableException& e) {
        return e.what();
    }
}

// The key composed through UFormat and FormatPlusArguments with the
// translations of context, or the class name of what composing threw.
std::string ComposeThroughUFormat(const std::string& key, const std::vector<std::string>& values,
                                  const FormatOverrideContext& context) {
    const FormatPlusArguments<0> text = UFormat(View(key), View(key), context);
    try {
        switch (values.size()) {
        case 0:
            return Text(MakeUString(text));
        case 1:
            return Text(MakeUString(AppendArgument(text, View(values[0]))));
        case 2:
            return Text(MakeUString(AppendArgument(AppendArgument(text, View(values[0])), View(values[1]))));
        default:
            return Text(MakeUString(AppendArgument(
                AppendArgument(AppendArgument(text, View(values[0])), View(values[1])), View(values[2]))));
        }
    } catch (const DebuggableException& e) {
        return e.what();
    }
}

// The same with the format as the translation of the key in a context of its
// own when the two differ (the untranslated text takes a one-walk path of
// its own, a translation its plan where it has one).
std::string ComposeThroughUFormat(const std::string& key, const std::string& format,
                                  const std::vector<std::string>& values) {
    const std::string xlat = key + "\t" + format + "\n";
    const FormatOverrideSet set(View(xlat));
    FormatOverrideContext context;
    std::optional<FormatOverrideScope> scope;
    if (format != key) scope.emplace(set, context);
    return ComposeThroughUFormat(key, values, context);
}

TEST(FormatEngine, ComposesTheFormatTextsAndRefusesTheFaultyOnes) {
    struct Case {
        std::string key;
        std::string format;  // empty: the key itself
        std::vector<std::string> values;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Cu&t{_tab}Ctrl-X", "", {}, "Cu&t\tCtrl-X"},
        {"{_obrace}x{_cbrace}", "", {}, "{x}"},
        {"a}b", "", {}, "a}b"},
        {"}", "", {}, "}"},
        {"{_cr}{_lf}{_crlf}", "", {}, "\r\n\r\n"},
        {"", "", {}, ""},
        {"plain", "", {}, "plain"},
        {"ends {", "", {}, "BadFormatStringError"},
        {"{", "", {}, "BadFormatStringError"},
        {"{}", "", {}, "ImproperFormatVariableName"},
        {"{_nl}", "", {}, "UndefinedFormatVariable"},
        {"{_}", "", {}, "UndefinedFormatVariable"},
        {"{a-b}", "", {"v"}, "ImproperFormatVariableName"},
        {"{-ab}", "", {"v"}, "v"},
        {"{9x}", "", {"v"}, "v"},
        {"{a}{b}", "", {"1"}, "TooManyFormatArguments"},
        {"{a}{b}", "", {"1", "2", "3"}, "TooFewFormatArguments"},
        {"plain", "", {"1"}, "TooFewFormatArguments"},
        {"{a}{b}", "", {"1", "2"}, "12"},
        // The key binds, the translation places.
        {"from {start} to {end}", "bis {end} ab {start}", {"1", "2"}, "bis 2 ab 1"},
        {"from {start} to {end}", "{start} {start}", {"1", "2"}, "1 1"},
        {"from {start} to {end}", "", {"1", "2"}, "from 1 to 2"},
        {"from {start} to {end}", "{start} {middle}", {"1", "2"}, "UndefinedFormatVariable"},
        {"from {start} to {end}", "{start", {"1", "2"}, "BadFormatStringError"},
        {"from {start} to {end}", "{}", {"1", "2"}, "ImproperFormatVariableName"},
        // A name in the translation only has to be found, not to be well formed.
        {"{a}", "{a}{_obrace}", {"x"}, "x{"},
        // A name twice in the key: each occurrence has its value, lookup finds
        // the one that sorts first.
        {"{n} {n}", "", {"b", "a"}, "a a"},
        {"{x}", "", {""}, ""},
        {"{n} {n}", "[{n}]", {"b", "a"}, "[a]"},
        // The key's faults come before the translation's, each in text order.
        {"{a}{b}", "{a}", {"1"}, "TooManyFormatArguments"},
        {"{a-b}", "{a}", {"x"}, "ImproperFormatVariableName"},
        {"{a}{", "{a}", {"x"}, "BadFormatStringError"},
        {"{a}", "{} {", {"x"}, "ImproperFormatVariableName"},
        {"{a}", "{_tab}{a}{_lf}{_nl}", {"x"}, "UndefinedFormatVariable"},
        {"{a}", "{_tab}{a}{_lf}", {"x"}, "\tx\n"},
        // Texts of more segments than one walk holds.
        {"{a}", Repeated("{a}.", 20), {"x"}, Repeated("x.", 20)},
        {Repeated("{_obrace}.", 18) + "{a}{b}{c}", "", {"1", "2", "3"}, Repeated("{.", 18) + "123"},
        {Repeated("{_obrace}.", 18) + "{a}{b}{c}", "{c}{b}{a}", {"1", "2", "3"}, "321"},
        {Repeated("{_obrace}.", 20), "", {}, Repeated("{.", 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " / " + c.format);
        const std::string format = c.format.empty() ? c.key : c.format;
        EXPECT_EQ(Compose(c.key, format, c.values), c.expected);
        EXPECT_EQ(ComposeThroughUFormat(c.key, format, c.values), c.expected);
    }
}

TEST(FormatEngine, FormatPlusArgumentsBindsAgainstTheKeyAndComposesTheTranslation) {
    const std::string xlat = "from {start} to {end}\tbis {end}, ab {start}\n";
    const FormatOverrideSet set(View(xlat));
    FormatOverrideContext context;
    const FormatOverrideScope scope(set, context);
    const std::string key = "from {start} to {end}";
    const auto text = AppendArgument(AppendArgument(UFormat(View(key), View(key), context), View("9")), View("17"));
    EXPECT_EQ(Text(MakeUString(text)), "bis 17, ab 9");
    const std::string other = "{a} and {b}";
    EXPECT_EQ(Text(MakeUString(AppendArgument(AppendArgument(UFormat(View(other), View(other), context), View("x")),
                                              View("y")))),
              "x and y");
    EXPECT_THROW(MakeUString(AppendArgument(UFormat(View(other), View(other), context), View("x"))),
                 TooManyFormatArguments);
}

// Translations composed from the plans made when their file is loaded give
// what binding against the key and composing the translation give, text or
// exception: random keys from a small pool (so keys come on several lines
// with different values), faulty ones among them, with 0 to 3 values.
TEST(FormatEngine, PlannedTranslationsComposeAsBindingThenComposing) {
    const std::vector<std::string> fragments = {"{a}", "{b}", "{c}", "{_tab}", "{_obrace}", "{_nl}", "{}", "{a-b}",
                                                "{-ab}", "{", "}", "x", "\xC3\xA9", " ", "{A1}", "{b}{a}"};
    std::mt19937 random(51);
    auto randomText = [&] {
        std::string text;
        for (size_t n = random() % 6; n > 0; --n) text += fragments[random() % fragments.size()];
        return text;
    };
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i) keys.push_back(randomText());
    std::string xlat;
    for (int line = 0; line < 400; ++line) {
        const std::string& key = keys[random() % keys.size()];
        if (!key.empty()) xlat += key + "\t" + randomText() + (line % 3 ? "\n" : "\r");
    }
    const FormatOverrideSet set(View(xlat));
    FormatOverrideContext context;
    const FormatOverrideScope scope(set, context);
    const std::vector<std::string> values = {"1", "", "333"};
    uint32_t planned = 0;
    uint32_t composedFromPlans = 0;
    for (const std::string& key : keys) {
        UStringRef<UTF8> translation;
        const FormatPlan* plan = nullptr;
        if (!set.Find(View(key), translation, plan)) continue;
        planned += plan != nullptr;
        const std::string format(reinterpret_cast<const char*>(translation.begin), translation.Length());
        for (size_t count = 0; count <= values.size(); ++count) {
            SCOPED_TRACE(key + " / " + format + " / " + std::to_string(count));
            const std::vector<std::string> some(values.begin(), values.begin() + static_cast<ptrdiff_t>(count));
            const std::string plain = Compose(key, format, some);
            EXPECT_EQ(ComposeThroughUFormat(key, some, context), plain);
            composedFromPlans += plan && plan->arguments == count;
        }
    }
    // Enough of the pool is well formed for the plans to be exercised.
    EXPECT_GT(planned, 10u);
    EXPECT_GT(composedFromPlans, 10u);
}

TEST(FormatEngine, SegmentsCoverTheFormatWithoutGapsOrOverlaps) {
    const std::string format = "a{b}}c{_tab}{d}";
    std::vector<std::pair<bool, std::string>> segments;
    for (UFormatIterator at(View(format)); !at.AtEnd(); ++at) {
        const auto& s = at.Segment();
        segments.emplace_back(s.variable, std::string(reinterpret_cast<const char*>(s.text.begin), s.text.Length()));
    }
    const std::vector<std::pair<bool, std::string>> expected = {
        {false, "a"}, {true, "b"}, {false, "}c"}, {true, "_tab"}, {true, "d"}};
    EXPECT_EQ(segments, expected);
    EXPECT_TRUE(UFormatIterator(View("")).AtEnd());
}

class IntegerPicture : public ::testing::Test {
protected:
    // Brings a translation into force in the global context for the test.
    void Translate(const std::string& xlat) {
        m_text = xlat;
        m_set.emplace(View(m_text));
        m_scope.emplace(*m_set, GlobalFormatOverrideContext());
    }
    void TearDown() override {
        m_scope.reset();
        m_set.reset();
    }

    std::string m_text;
    std::optional<FormatOverrideSet> m_set;
    std::optional<FormatOverrideScope> m_scope;
};

TEST_F(IntegerPicture, WritesEveryIntegerWhole) {
    EXPECT_EQ(Text(UnsignedIntegerFormatter()(0)), "0");
    EXPECT_EQ(Text(UnsignedIntegerFormatter()(1234)), "1234");
    EXPECT_EQ(Text(UnsignedIntegerFormatter()(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(Text(SignedIntegerFormatter()(-5)), "-5");
    EXPECT_EQ(Text(SignedIntegerFormatter()(0)), "0");
    EXPECT_EQ(Text(SignedIntegerFormatter()(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(Text(SignedIntegerFormatter()(INT64_MAX)), "9223372036854775807");
    for (uint64_t power = 1, digits = 1; digits <= 20; ++digits, power *= 10) {
        SCOPED_TRACE(digits);
        EXPECT_EQ(Text(UnsignedIntegerFormatter()(power)), std::to_string(power));
        EXPECT_EQ(Text(UnsignedIntegerFormatter()(power - 1 + (power == 1))), std::to_string(power - 1 + (power == 1)));
        if (power > UINT64_MAX / 10) break;
    }
}

TEST_F(IntegerPicture, TranslatedDigitsSignAndPicture) {
    Translate(
        "5\tV\n"
        "-\tminus \n"
        "{sign}{j}{i}{h}{g}{f}{e}{d}{c}{b}{a}{9}{8}{7}{6}{5}{4}{3}{2}{1}{0}\t{sign}{3}.{2}{1}{0}\n");
    EXPECT_EQ(Text(UnsignedIntegerFormatter()(1234)), "1.234");
    EXPECT_EQ(Text(UnsignedIntegerFormatter()(12)), ".12");
    EXPECT_EQ(Text(UnsignedIntegerFormatter()(55)), ".VV");
    EXPECT_EQ(Text(SignedIntegerFormatter()(-1005)), "minus 1.00V");
}

TEST_F(IntegerPicture, DigitMappedAlone) {
    Translate("5\tV\n");
    EXPECT_EQ(Text(UnsignedIntegerFormatter()(55)), "VV");
    EXPECT_EQ(Text(UnsignedIntegerFormatter()(150)), "1V0");
}

TEST_F(IntegerPicture, AFaultyPictureFailsTheNumber) {
    Translate("{sign}{j}{i}{h}{g}{f}{e}{d}{c}{b}{a}{9}{8}{7}{6}{5}{4}{3}{2}{1}{0}\t{sign}{k}\n");
    EXPECT_THROW(UnsignedIntegerFormatter()(1), UndefinedFormatVariable);
}

}  // namespace
