// Question documents answered by the engine library over a test context:
// document text in, answer document out, for every way of cutting the text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/guards/quzGuardReceiver.h"
#include "foundation/streams/LineMaker.h"
#include "questiontools/QuestionAsker.h"
#include "questiontools/Questioner.h"
#include "support/EngineEntryPointOverride.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using testsupport::EngineTestContext;

// The document as text, each line break an LF.
class Text : public LineReceiver {
public:
    void Receive(ConstData text) override { out += MakeString(text); }
    void ReceiveLineBreak(Range<uint32_t>) override { out += "\n"; }
    std::string out;
};

struct Flags {
    bool showErrors = true;
    bool showTiming = false;
    bool evaluate = true;
    bool showType = false;
};

class Questions : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        m_context.SetWorld({{"color", "blue"}});
    }

    // The answer document of text fed in pieces of chunk bytes (0: whole).
    std::string Answer(const std::string& text, Flags flags = {}, size_t chunk = 0) {
        Text out;
        quzGuardReceiver guard(&m_context, true);
        byte area[ExpressionMessageMaker::cMessageCapacity];
        ExpressionMessageMaker messages{Data(area, sizeof area)};
        QuestionAsker asker;
        Questioner questioner;
        questioner(out, asker(out, guard, messages, flags.showErrors, flags.showTiming, flags.evaluate,
                              flags.showType));
        LineMaker maker(questioner);
        maker.Start();
        if (chunk == 0) chunk = text.empty() ? 1 : text.size();
        for (size_t at = 0; at < text.size(); at += chunk) maker.Receive(ConstData(text.substr(at, chunk)));
        maker.ReceiveEnd();
        return out.out;
    }

    // Timing lines with their number replaced by "#".
    static std::string Timeless(const std::string& text) {
        return std::regex_replace(text, std::regex("T: [0-9]+\n"), "T: #\n");
    }

    EngineTestContext m_context;
};

TEST_F(Questions, DocumentsAndTheirAnswers) {
    struct Row {
        const char* input;
        const char* output;
        Flags flags;
    };
    const Flags timing{true, true, true, false};
    const Flags quiet{false, false, true, false};
    const Flags off{false, false, false, false};
    const Flags typed{true, false, true, true};
    const Row rows[] = {
        {"q: 1 + 1\na: 3\nt: 17\n", "Q: 1 + 1\nA: 2\nT: #\n\n", timing},
        {"Q:1+1\r\nX-Relevant-When:\t world \"color\"\r\n", "Q: 1+1\nA: 2\n\nQ: world \"color\"\nA: blue\n\n", {}},
        {"q: 1 +\n\t1\n", "Q: 1 + 1\nA: 2\n\n", {}},
        {"q: 1 +\n    \t  1\n", "Q: 1 + 1\nA: 2\n\n", {}},
        {"Subject:   x\n", "Subject:x\n", {}},
        {"Subject: x\n  more\n", "Subject:x\n more\n", {}},
        {"no colon here\n", "no colon here\n", {}},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx:  v\n", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx:  v\n", {}},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx:  v\n", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx:v\n", {}},
        {"a: 1\n continued\ne: old\nT: 5\nname: v\n", "name:v\n", {}},
        {"name: v\n\nother: w\n", "name:v\n\nother:w\n", {}},
        {"q: 1 +\nq: 2\n", "Q: 1 +\nE: This expression could not be parsed.\n\nQ: 2\nA: 2\n\n", {}},
        {"q: 1 +\nq: 2\n", "Q: 1 +\n\nQ: 2\nA: 2\n\n", quiet},
        {"q: world \"shape\"\nq: 3\n",
         "Q: world \"shape\"\nE: The expression could not be evaluated: NoSuchObject\n\nQ: 3\nA: 3\n\n", {}},
        {"q: (1; throw \"ArgumentDoesNotExist\")\n", "Q: (1; throw \"ArgumentDoesNotExist\")\nE: Incompatible types.\n\n", {}},
        {"q: (true; throw \"ArgumentDoesNotExist\")\n",
         "Q: (true; throw \"ArgumentDoesNotExist\")\nE: Singular expression refers to nonexistent object.\n\n", {}},
        {"q: (true; throw \"bad_alloc\")\nq: 2\n",
         "Q: (true; throw \"bad_alloc\")\nE: There's not enough memory.\n\nQ: 2\nA: 2\n\n", {}},
        {"q: (1;2;3)\n", "Q: (1;2;3)\nA: 1\nA: 2\nA: 3\n\n", {}},
        {"q: (1;2) whose (it > 5)\n", "Q: (1;2) whose (it > 5)\n\n", {}},
        {"q: \"a%09b%25c%e9d%0ae\"\n", "Q: \"a%09b%25c%e9d%0ae\"\nA: a%09b%25c%e9d%0ae\n\n", {}},
        {"q: 1 + 1\nq: 1 +\n", "Q: 1 + 1\nQ: 1 +\n", off},
        {"q: 1 + 1\n", "Q: 1 + 1\nA: 2\nI: integer\n\n", typed},
        {"q: 1 + 1", "Q: 1 + 1\nA: 2\n\n", {}},
        {"trailing", "trailing", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        const std::string whole = Answer(row.input, row.flags);
        EXPECT_EQ(Timeless(whole), row.output);
        const std::string text = row.input;
        for (size_t chunk = 1; chunk < text.size(); ++chunk) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(Timeless(Answer(text, row.flags, chunk)), row.output);
        }
    }
}

// Running out of memory while the engine parses or coerces fails that
// question with the message's answer; the document goes on.
TEST_F(Questions, RunningOutOfMemoryFailsOnlyThatQuestion) {
    using testsupport::EngineEntryPointOverride;
    const std::string expected = "Q: 1\nE: There's not enough memory.\n\nQ: 2\nE: There's not enough memory.\n\n";
    {
        SCOPED_TRACE("parsing");
        EngineEntryPointOverride endText(RawInspectorEvaluator::End_Text_Of_Inspector_Expression,
                                         &testsupport::EndTextOutOfMemory);
        EXPECT_EQ(Answer("q: 1\nq: 2\n", {}), expected);
    }
    {
        SCOPED_TRACE("coercion");
        EngineEntryPointOverride coerce(RawInspectorEvaluator::Coerce_Inspector_Expression,
                                        &testsupport::CoerceOutOfMemory);
        EXPECT_EQ(Answer("q: 1\nq: 2\n", {}), expected);
    }
}

TEST_F(Questions, AnAnswerDocumentFedAgainGetsFreshAnswers) {
    const Flags timing{true, true, true, false};
    const std::string document = "Subject: first\nq: (1;2)\nq: 1 +\nother:  x\n  y\nq: world \"color\"\n";
    const std::string once = Answer(document, timing);
    EXPECT_EQ(Timeless(once),
              "Subject:first\nQ: (1;2)\nA: 1\nA: 2\nT: #\n\nQ: 1 +\nE: This expression could not be parsed.\n\n"
              "other:x\n y\nQ: world \"color\"\nA: blue\nT: #\n\n");
    const std::string twice = Answer(once, timing);
    EXPECT_EQ(Timeless(twice), Timeless(once));
}

}  // namespace
