// Engine failures as the one-line messages people read: every exception class
// raised by the engine library itself (its throw test form or real text),
// handed to the dispatcher of the step that failed.
#include "evaluation/exceptions/ExpressionMessageMaker.h"

#include <gtest/gtest.h>

#include <string>

#include "evaluation/loading/RawInspectorEvaluator.h"
#include "foundation/bytes/ConstData.h"
#include "support/EngineTestContext.h"

namespace {

using R = RawInspectorEvaluator;
using testsupport::EngineTestContext;

enum class Step { Parsing, Coercion, Evaluation };

class ExpressionMessages : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        m_context.SetWorld({{"color", "blue"}});
    }

    // Runs text (coerced to type) through the engine and turns what it
    // throws into a message with the dispatcher of step.
    std::string MessageFor(const std::string& text, Step step, const char* type = "string") {
        ExpressionMessageMaker maker{Data(m_area, sizeof m_area)};
        InspectorExpression* handle = R::Create_New_Inspector_Expression(&m_context);
        try {
            R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
            R::End_Text_Of_Inspector_Expression(handle);
            R::Coerce_Inspector_Expression(handle, type, type);
            for (const void* v = R::First_Value_Of_Inspector_Expression(handle); v;
                 v = R::Next_Value_Of_Inspector_Expression(handle)) {
            }
            ADD_FAILURE() << "nothing thrown";
        } catch (...) {
            if (step == Step::Parsing) maker.HandleParsingException();
            if (step == Step::Coercion) maker.HandleCoercionException();
            if (step == Step::Evaluation) maker.HandleEvaluationException();
        }
        R::Delete_Inspector_Expression(handle);
        return MakeString(maker.Message());
    }

    byte m_area[ExpressionMessageMaker::cMessageCapacity];
    EngineTestContext m_context;
};

struct Row {
    std::string text;
    Step step;
    std::string message;
};

TEST_F(ExpressionMessages, EveryEngineExceptionHasItsMessage) {
    const Row rows[] = {
        {"throw \"bad_alloc\"", Step::Parsing, "There's not enough memory."},
        {"throw \"SingularExpressionRequired\"", Step::Parsing, "A singular expression is required."},
        {"throw \"BooleanExpressionRequired\"", Step::Parsing, "A boolean expression is required."},
        {"throw \"IncompatibleTypes\"", Step::Parsing, "Incompatible types."},
        {"throw \"ItUsedWithoutWhose\"", Step::Parsing, "\"It\" used outside of \"whose\" clause."},
        {"throw \"OperationNotDefined\" \"+\"", Step::Parsing, "The operator \"+\" is not defined."},
        {"throw \"ParsingFailure\"", Step::Parsing, "This expression could not be parsed."},
        {"throw \"WordTooLong\"", Step::Parsing, "This expression has a very long word."},
        {"throw \"PhraseTooLong\"", Step::Parsing, "This expression has a very long phrase."},
        {"throw \"StringConstantTooLong\"", Step::Parsing, "This expression has a very long string."},
        {"throw \"UnfinishedStringConstant\"", Step::Parsing, "A string constant had no ending quotation mark."},
        {"throw \"StringEncodingError\"", Step::Parsing, "A string constant had an improper %-sequence."},
        {"throw \"IntegerConstantTooLarge\"", Step::Parsing, "An integer constant was too large."},
        {"throw \"InvalidOperator\"", Step::Parsing, "This expression has strange punctuation."},
        {"throw \"UnexpectedCharacter\"", Step::Parsing,
         "This expression contained a character which is not allowed."},
        {"throw \"TupleIndexOutOfRange\" (0 - 1)", Step::Parsing, "The tuple index -1 is out of range."},
        {"throw \"TupleIndexOutOfRange\" 12", Step::Parsing, "The tuple index 12 is out of range."},
        {"throw \"TupleIndexNotAnIntegerLiteral\"", Step::Parsing,
         "This expression contained a tuple index which was not an integer literal."},
        {"throw \"CannotEvaluateNow\"", Step::Parsing, "The expression could not be understood: CannotEvaluateNow"},
        {"throw \"ConversionHasWrongType\" \"boolean\"", Step::Coercion,
         "The conversion \"as boolean\" does not produce the required type."},
        {"throw \"OperationNotDefined\" \"as x\"", Step::Coercion, "The operator \"as x\" is not defined."},
        {"throw \"bad_alloc\"", Step::Coercion, "There's not enough memory."},
        {"throw \"ParsingFailure\"", Step::Coercion, "The expression could not be converted: ParsingFailure"},
        {"throw \"InspectorInterruption\"", Step::Evaluation, "Inspector interrupted."},
        {"throw \"ArgumentDoesNotExist\"", Step::Evaluation, "Singular expression refers to nonexistent object."},
        {"throw \"ArgumentNotUnique\"", Step::Evaluation, "Singular expression refers to non-unique object."},
        {"throw \"ValueNotConverted\"", Step::Evaluation, "Could not convert value to required type."},
        {"throw \"NoInspectorContext\"", Step::Evaluation, "No inspector context."},
        {"throw \"UserDefinedInspectionError\" \"disk full\"", Step::Evaluation, "User-defined error: disk full"},
        {"throw \"InspectorDefinedError\" \"Printer offline.\"", Step::Evaluation, "Printer offline."},
        {"throw \"CannotEvaluateNow\"", Step::Evaluation, "Cannot evaluate expression now or in this context."},
        {"throw \"NoSuchObject\"", Step::Evaluation, "The expression could not be evaluated: NoSuchObject"},
        {"world \"shape\"", Step::Evaluation, "The expression could not be evaluated: NoSuchObject"},
        {"throw \"bad_alloc\"", Step::Evaluation, "There's not enough memory."},
        {"throw \"ParsingFailure\"", Step::Evaluation, "This expression could not be parsed."},
        {"throw \"TupleIndexOutOfRange\" (0 - 1)", Step::Evaluation, "The tuple index -1 is out of range."},
        // Real failures of the engine, not the test form.
        {"1 +", Step::Parsing, "This expression could not be parsed."},
        {"it", Step::Parsing, "\"It\" used outside of \"whose\" clause."},
        {"\"abc", Step::Parsing, "A string constant had no ending quotation mark."},
        {"true + 1", Step::Parsing, "The operator \"+\" is not defined."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MessageFor(row.text, row.step), row.message);
    }
    EXPECT_EQ(MessageFor("1", Step::Coercion, "boolean"),
              "The conversion \"as boolean\" does not produce the required type.");
}

TEST_F(ExpressionMessages, ExceptionsFromOutsideTheEngine) {
    struct Outside {
        void (*raise)();
        Step step;
        std::string message;
    };
    const Outside rows[] = {
        {[] { throw std::runtime_error("x"); }, Step::Parsing,
         "The expression could not be understood for an unknown reason."},
        {[] { throw 7; }, Step::Coercion, "The expression could not be converted for an unknown reason."},
        {[] { throw std::logic_error("x"); }, Step::Evaluation,
         "The expression could not be evaluated for an unknown reason."},
        {[] { throw StringyLengthTooLong(); }, Step::Evaluation,
         "The expression could not be evaluated: StringyLengthTooLong"},
    };
    for (const Outside& row : rows) {
        ExpressionMessageMaker maker{Data(m_area, sizeof m_area)};
        try {
            row.raise();
        } catch (...) {
            if (row.step == Step::Parsing) maker.HandleParsingException();
            if (row.step == Step::Coercion) maker.HandleCoercionException();
            if (row.step == Step::Evaluation) maker.HandleEvaluationException();
        }
        EXPECT_EQ(MakeString(maker.Message()), row.message);
    }
}

TEST_F(ExpressionMessages, LongMessagesAreCutAtTheBufferEnd) {
    // The engine keeps 255 bytes of a user-defined text; with the prefix the
    // message passes 256 bytes and is cut there without a mark.
    std::string text(300, 'x');
    text[0] = 'A';
    std::string message = MessageFor("throw \"UserDefinedInspectionError\" \"" + text + "\"", Step::Evaluation);
    ASSERT_EQ(message.size(), 256u);
    EXPECT_EQ(message, ("User-defined error: " + text).substr(0, 256));

    // A small buffer cuts a short message as well.
    byte small[10];
    ExpressionMessageMaker maker{Data(small, sizeof small)};
    try {
        throw NoInspectorContext();
    } catch (...) {
        maker.HandleEvaluationException();
    }
    EXPECT_EQ(MakeString(maker.Message()), "No inspect");
}

TEST_F(ExpressionMessages, EachDispatchStartsAnEmptyMessage) {
    ExpressionMessageMaker maker{Data(m_area, sizeof m_area)};
    try {
        throw ArgumentNotUnique();
    } catch (...) {
        maker.HandleEvaluationException();
    }
    try {
        throw IncompatibleTypes();
    } catch (...) {
        maker.HandleParsingException();
    }
    EXPECT_EQ(MakeString(maker.Message()), "Incompatible types.");
}

}  // namespace
