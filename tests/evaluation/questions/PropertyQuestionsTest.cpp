// Property questions answered by the engine library over a test context:
// question texts in, answer lines out, and the memory file that holds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "evaluation/questions/MemoryFile.h"
#include "evaluation/questions/MemoryFileCloser.h"
#include "evaluation/questions/QidAsker.h"
#include "evaluation/questions/QidReceiver.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "foundation/streams/LineMaker.h"
#include "runtime/files/FileErrors.h"
#include "support/EngineEntryPointOverride.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using testsupport::EngineTestContext;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The answer lines, each ended where the asker ended it.
class Lines : public LineReceiver {
public:
    void Receive(ConstData text) override { current += MakeString(text); }
    void ReceiveLineBreak(Range<uint32_t>) override {
        lines.push_back(current);
        current.clear();
    }
    std::vector<std::string> lines;
    std::string current;
};

class PropertyQuestions : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
        m_context.SetWorld({{"color", "blue"}, {"long", std::string(1030, 'L')}});
    }

    // The answers to a question text fed in chunks of the given size.
    std::vector<std::string> Answers(const std::string& text, size_t chunk = 0) {
        Lines out;
        QidReceiver receiver(out, &m_context, 1024);
        LineMaker maker(receiver);
        maker.Start();
        if (chunk == 0) chunk = text.size() ? text.size() : 1;
        for (size_t at = 0; at < text.size(); at += chunk) maker.Receive(ConstData(text.substr(at, chunk)));
        maker.ReceiveEnd();
        EXPECT_EQ(out.current, "") << "every answer line is ended";
        return out.lines;
    }

    EngineTestContext m_context;
};

using AnswerList = std::vector<std::string>;

TEST_F(PropertyQuestions, AnswerLines) {
    struct Row {
        std::string text;
        AnswerList answers;
    };
    const Row rows[] = {
        {"q7: world \"color\"\n", {"7: blue"}},
        {"Q7:world \"color\"", {"7: blue"}},
        {"q7:\t  1 + 1\r\n", {"7: 2"}},
        {"q7: (1;2;3)\n", {"7m: ", "7m: 1", "7m: 2", "7m: 3"}},
        {"q7: (1;2) whose (it > 5)\n", {"7m: "}},
        {"q7: 1 +\n", {"7e: This expression could not be parsed."}},
        {"q7: world \"shape\"\n", {"7e: The expression could not be evaluated: NoSuchObject"}},
        {"q7: throw \"UserDefinedInspectionError\" \"a%0d%0ab%00c\"\n", {"7e: User-defined error: a%0d%0ab"}},
        {"q7: (true; throw \"ArgumentDoesNotExist\")\n", {"7m: ", "7me: Singular expression refers to nonexistent object."}},
        {"q7: \"a%0ab%25\"\n", {"7: a%0ab%25"}},
        {"q7: world \"long\"\n", {"7e: ..."}},
        {"q7: (world \"long\"; \"x\")\n", {"7m: ", "7me: ...", "7m: x"}},
        {"q1: 1\nq2: 2\n", {"1: 1", "2: 2"}},
        {"x7: 1\n# q8: 2\n\nq9: 9", {"9: 9"}},
        {"q7 no colon\nq8: 8\n", {"8: 8"}},
        {"q" + std::string(40, 'i') + ": 1\n", {std::string(40, 'i') + ": 1"}},
        {"q" + std::string(41, 'i') + ": 1\nq2: 2\n", {"2: 2"}},
        {"q7:\n", {"7e: This expression could not be parsed."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 60));
        EXPECT_EQ(Answers(row.text), row.answers);
        // Chunk boundaries anywhere give the same answers.
        EXPECT_EQ(Answers(row.text, 1), row.answers);
        EXPECT_EQ(Answers(row.text, 3), row.answers);
    }
}

TEST_F(PropertyQuestions, MessagesQuotingTheExpressionStayOnTheirLine) {
    // The operator text comes from the expression: its CR, LF and NUL must
    // neither split nor cut the answer line.
    AnswerList answers = Answers("q7: throw \"OperationNotDefined\" \"a%0d%0ab%00c\"\nq8: 8\n");
    EXPECT_EQ(answers, (AnswerList{"7e: The operator \"a%0d%0ab\" is not defined.", "8: 8"}));
    answers = Answers("q7: throw \"ConversionHasWrongType\" \"x%0ay\"\n");
    EXPECT_EQ(answers, (AnswerList{"7e: The expression could not be evaluated: ConversionHasWrongType"}));
}

// Running out of memory fails the question it happens in, with the
// message's answer, whichever step it happens in; the next question is
// answered as usual.
TEST_F(PropertyQuestions, RunningOutOfMemoryFailsOnlyThatQuestion) {
    using testsupport::EngineEntryPointOverride;
    EXPECT_EQ(Answers("q7: throw \"bad_alloc\"\nq8: 8\n"), (AnswerList{"7e: There's not enough memory.", "8: 8"}));
    EXPECT_EQ(Answers("q7: (true; throw \"bad_alloc\")\nq8: 8\n"),
              (AnswerList{"7m: ", "7me: There's not enough memory.", "8: 8"}));
    {
        SCOPED_TRACE("parsing");
        EngineEntryPointOverride endText(RawInspectorEvaluator::End_Text_Of_Inspector_Expression,
                                         &testsupport::EndTextOutOfMemory);
        EXPECT_EQ(Answers("q7: 1\n"), (AnswerList{"7e: There's not enough memory."}));
    }
    {
        SCOPED_TRACE("coercion");
        EngineEntryPointOverride coerce(RawInspectorEvaluator::Coerce_Inspector_Expression,
                                        &testsupport::CoerceOutOfMemory);
        EXPECT_EQ(Answers("q7: 1\n"), (AnswerList{"7e: There's not enough memory."}));
    }
    EXPECT_EQ(Answers("q8: 8\n"), (AnswerList{"8: 8"}));
}

TEST_F(PropertyQuestions, AnInterruptionEndsTheAnswer) {
    m_context.tooSoon = false;
    m_context.interrupt = true;
    EXPECT_EQ(Answers("q7: (world \"color\"; world \"color\")\nq8: world \"color\"\n"),
              (AnswerList{"7m: ", "7me: Inspector interrupted.", "8e: Inspector interrupted."}));
}

TEST_F(PropertyQuestions, ASingularQuestionWithoutAValue) {
    // The built engine gives every singular expression a value or an error;
    // an engine that delivers none is stood in by its first-value entry point
    // answering null (restored even when the test fails).
    struct Restore {
        InspectorEntryPoint::FirstValue saved = RawInspectorEvaluator::First_Value_Of_Inspector_Expression;
        ~Restore() { RawInspectorEvaluator::First_Value_Of_Inspector_Expression = saved; }
    } restore;
    RawInspectorEvaluator::First_Value_Of_Inspector_Expression = [](InspectorExpression*) -> const void* {
        return nullptr;
    };
    EXPECT_EQ(Answers("q7: 1\nq8: (1;2)\n"), (AnswerList{"7e: None.", "8m: "}));
}

TEST_F(PropertyQuestions, TypeNamesAndIds) {
    Lines out;
    QidAsker asker(out, &m_context, 3, true);
    asker.SetId(ConstData(std::string(50, 'k')));
    asker.Start(0);
    asker.Receive("\"abcd\"; \"ab\"");
    asker.ReceiveEnd(0);
    const std::string id(40, 'k');
    EXPECT_EQ(out.lines, (AnswerList{id + "m: ", id + "i: string", id + "me: ...", id + "m: ab"}));
    EXPECT_EQ(asker.SleepTime().Microseconds(), 0);
}

TEST(MemoryFile, SpillsAtItsCapacity) {
    testsupport::TempDir dir;
    FileLocation spill((dir / "spill").c_str());
    {
        MemoryFile file(spill, 4);
        file << ConstData("abc");
        EXPECT_FALSE(file.Spilled());
        EXPECT_FALSE(Exists(dir / "spill"));
        file << ConstData("d");
        EXPECT_TRUE(file.Spilled());
        file << ConstData("ef");
        EXPECT_EQ(file.Length(), 6u);
        file.Start();
        byte area[16];
        Buffer read{Data(area, sizeof area)};
        while (file.Unfinished()) file >> read;
        EXPECT_EQ(MakeString(read.Used()), "abcdef");
    }
    EXPECT_FALSE(Exists(dir / "spill")) << "removed: never written";

    {
        MemoryFile file(spill, 100);
        MemoryFileCloser closer(file, "\n");
        closer.Start(0);
        closer.Receive("7: a");
        closer.ReceiveLineBreak({});
        closer.ReceiveEnd(0);
        file.Start();
        byte area[3];
        Buffer read{Data(area, sizeof area)};
        file >> read;
        EXPECT_EQ(MakeString(read.Used()), "7: ");
        read.Rewind();
        file >> read;
        EXPECT_EQ(MakeString(read.Used()), "a\n");
        read.Rewind();
        EXPECT_THROW(file >> read, EndOfFileError);
        file.WriteToFile();
    }
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "spill"), "7: a\n") << "kept: written";

    // A spill file that cannot be made: the file layer's error passes on,
    // nothing stays behind, and the text so far is still in memory.
    FileLocation nowhere((dir / "missing/spill").c_str());
    MemoryFile failing(nowhere, 2);
    failing << ConstData("a");
    EXPECT_THROW(failing << ConstData("bc"), FileIOError);
    EXPECT_FALSE(failing.Spilled());
    EXPECT_EQ(failing.Length(), 1u);
    EXPECT_THROW(failing.WriteToFile(), FileIOError);
    EXPECT_FALSE(Exists(dir / "missing"));

    MemoryFile zero(spill, 0);
    zero << ConstData("x");
    EXPECT_TRUE(zero.Spilled()) << "a capacity of 0 counts as 1, which holds nothing";
}

}  // namespace
