// Relevance in texts, evaluated by the engine library over a test context,
// and command lines split into argument vectors.
#include "evaluation/RelevanceSubstitution.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "support/EngineEntryPointOverride.h"
#include "support/EngineTestContext.h"

namespace {

using testsupport::EngineTestContext;

class Substitution : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
        m_context.SetWorld({{"color", "blue"}, {"quote", "say \"hi\" now"}});
        AdviceListReceiver::context = &m_context;
    }
    void TearDown() override { AdviceListReceiver::context = nullptr; }

    struct Outcome {
        bool ok;
        std::string text;
    };
    static Outcome Substitute(const std::string& text) {
        Stringy out("pre:");
        bool ok = RelevanceSubstitution::SubstituteStrings(text.data(), text.size(), out);
        return {ok, std::string(out.CString()).substr(4)};
    }

    EngineTestContext m_context;
};

TEST_F(Substitution, BraceRules) {
    struct Row {
        std::string text;
        bool ok;
        std::string out;
    };
    const Row rows[] = {
        {"plain text", true, "plain text"},
        {"", true, ""},
        {"a{{b}}c", true, "a{b}}c"},
        {"x {world \"color\"} y", true, "x blue y"},
        {"{1 + 2}{\"-\"}{3}", true, "3-3"},
        {"{(1;2;3)}", true, "123"},
        {"{\"a}}b\"}", true, "a}b"},
        {"{\"}}\" & \"x\"}!", true, "}x!"},
        {"ends in {", true, "ends in {"},
        {"}", true, "}"},
        {"a}b", true, "a}b"},
        {"{{", true, "{"},
        {"open {1 + 2", false, "open "},
        {"first {1} then {1 +} never {2}", false, "first 1 then "},
        {"{}", false, ""},
        {"{world \"shape\"}", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Outcome outcome = Substitute(row.text);
        EXPECT_EQ(outcome.ok, row.ok);
        EXPECT_EQ(outcome.text, row.out);
    }
}

int gSamples = 0;
void CountSample() { ++gSamples; }

TEST_F(Substitution, SamplesTheProcessTableBeforeEveryExpression) {
    HookOverride<EvaluationHooks> hooks;
    hooks.Hooks().SampleProcessTable = &CountSample;
    gSamples = 0;
    EXPECT_EQ(Substitute("no expression").text, "no expression");
    EXPECT_EQ(gSamples, 0);
    EXPECT_EQ(Substitute("{1} and {world \"color\"}").text, "1 and blue");
    EXPECT_EQ(gSamples, 2);
}

TEST_F(Substitution, EvaluatesOneExpressionAsText) {
    Stringy out;
    const std::string text = "names of sites";
    m_context.sites = {"one", "two"};
    EXPECT_TRUE(RelevanceSubstitution::EvaluateRelevanceAsString(text.data(), text.size(), out));
    EXPECT_STREQ(out.CString(), "onetwo");
    const std::string bad = "1 = \"a\"";
    EXPECT_FALSE(RelevanceSubstitution::EvaluateRelevanceAsString(bad.data(), bad.size(), out));
    EXPECT_STREQ(out.CString(), "onetwo");

    // Into the caller's receiver, with messages.
    byte area[ExpressionMessageMaker::cMessageCapacity];
    ExpressionMessageMaker messages{Data(area, sizeof area)};
    StringGuardReceiver receiver(&m_context);
    EXPECT_FALSE(RelevanceSubstitution::EvaluateRelevanceAsString(bad.data(), bad.size(), receiver, messages));
    EXPECT_EQ(MakeString(messages.Message()), "Incompatible types.");
    const std::string good = "world \"color\"";
    EXPECT_TRUE(RelevanceSubstitution::EvaluateRelevanceAsString(good.data(), good.size(), receiver, messages));
    const void* value = RawInspectorEvaluator::First_Value_Of_Inspector_Expression(receiver.Handle());
    ASSERT_NE(value, nullptr);
    auto text0 = static_cast<const InspectorStringValue*>(value);
    EXPECT_EQ(std::string(text0->bytes, text0->length), "blue");
}

// Running out of memory is a failure of the expression like any other: a
// false result (with its message in the second form), never an exception.
TEST_F(Substitution, RunningOutOfMemoryFailsTheExpression) {
    Stringy out("kept");
    const std::string failing = "(true; throw \"bad_alloc\")";
    EXPECT_FALSE(RelevanceSubstitution::EvaluateRelevanceAsString(failing.data(), failing.size(), out));
    EXPECT_STREQ(out.CString(), "kept");
    EXPECT_EQ(Substitute("x {" + failing + "} y").ok, false);

    byte area[ExpressionMessageMaker::cMessageCapacity];
    ExpressionMessageMaker messages{Data(area, sizeof area)};
    StringGuardReceiver receiver(&m_context);
    const std::string one = "1";
    {
        SCOPED_TRACE("parsing");
        testsupport::EngineEntryPointOverride endText(RawInspectorEvaluator::End_Text_Of_Inspector_Expression,
                                                      &testsupport::EndTextOutOfMemory);
        EXPECT_FALSE(RelevanceSubstitution::EvaluateRelevanceAsString(one.data(), one.size(), out));
        EXPECT_FALSE(RelevanceSubstitution::EvaluateRelevanceAsString(one.data(), one.size(), receiver, messages));
        EXPECT_EQ(MakeString(messages.Message()), "There's not enough memory.");
    }
    {
        SCOPED_TRACE("coercion");
        testsupport::EngineEntryPointOverride coerce(RawInspectorEvaluator::Coerce_Inspector_Expression,
                                                     &testsupport::CoerceOutOfMemory);
        EXPECT_FALSE(RelevanceSubstitution::EvaluateRelevanceAsString(one.data(), one.size(), out));
        EXPECT_FALSE(RelevanceSubstitution::EvaluateRelevanceAsString(one.data(), one.size(), receiver, messages));
        EXPECT_EQ(MakeString(messages.Message()), "There's not enough memory.");
    }
    EXPECT_STREQ(out.CString(), "kept");
    EXPECT_TRUE(RelevanceSubstitution::EvaluateRelevanceAsString(one.data(), one.size(), out));
    EXPECT_STREQ(out.CString(), "kept1");
}

// The arguments, freed as callers must; {"<null>"} for a null result.
std::vector<std::string> Arguments(const char* commandLine) {
    char** argv = RelevanceSubstitution::ConvertToArgv(commandLine);
    if (!argv) return {"<null>"};
    std::vector<std::string> arguments;
    for (char** p = argv; *p; ++p) {
        arguments.emplace_back(*p);
        std::free(*p);
    }
    std::free(argv);
    return arguments;
}

TEST(ConvertToArgv, SplitsLikeTheActionScriptExpects) {
    struct Row {
        const char* commandLine;
        std::vector<std::string> arguments;
    };
    const Row rows[] = {
        {"  run  \"a b\" c", {"run", "a b", "c"}},
        {"\t/bin/ls\t-l ", {"/bin/ls", "-l"}},
        {"a\"b c\"d", {"ab cd"}},
        {"a\\\"b c\"", {"a\\b c"}},
        {"\"say \\\"hi\\\"\" x", {"say \"hi\"", "x"}},
        {"\"\" b", {"", "b"}},
        {"\"a\"\"b\"", {"ab"}},
        {"one", {"one"}},
        {"\"open", {"<null>"}},
        {"a \"b c", {"<null>"}},
        {"", {"<null>"}},
        {" \t ", {"<null>"}},
        {nullptr, {"<null>"}},
        // Shell syntax is nothing special: no shell ever sees the line.
        {"echo $(id); rm -rf `x` | y > z", {"echo", "$(id);", "rm", "-rf", "`x`", "|", "y", ">", "z"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commandLine ? row.commandLine : "null");
        EXPECT_EQ(Arguments(row.commandLine), row.arguments);
    }
}

TEST_F(Substitution, ValuesAreCopiedAsTheyAreAndSplittingHonoursOnlyTheLinesOwnQuotes) {
    // Substitution inserts a value's quotes unchanged; a line that needs a
    // value with quotes in one argument escapes them, and ConvertToArgv keeps
    // blanks and escaped quotes inside that one argument (exec gets it as is,
    // no shell parses it again).
    Outcome outcome = Substitute("prog \"{world \"quote\"}\" last");
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text, "prog \"say \"hi\" now\" last");
    EXPECT_EQ(Arguments("prog \"say \\\"hi\\\" now\" last"),
              (std::vector<std::string>{"prog", "say \"hi\" now", "last"}));
}

}  // namespace
