// Every engine exception class crosses the dlopen boundary and is caught by
// type: raised inside the engine by the language's throw form, dispatched by
// the agent's three handler interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "evaluation/exceptions/CoercionExceptionHandler.h"
#include "evaluation/exceptions/EvaluationExceptionHandler.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "runtime/control/ControlManager.h"
#include "support/EngineTestContext.h"

namespace {

using R = RawInspectorEvaluator;

// Records which slot was called, with the payload where there is one.
class RecordingHandler : public EvaluationExceptionHandler, public CoercionExceptionHandler {
public:
    using EvaluationExceptionHandler::Handle;
    using CoercionExceptionHandler::Handle;

    std::string slot;
    std::string detail;
    int resets = 0;

    void Reset() override {
        ++resets;
        slot.clear();
        detail.clear();
    }
    void Handle(const std::bad_alloc&) override { slot = "bad_alloc"; }
    void Handle(const SingularExpressionRequired&) override { slot = "SingularExpressionRequired"; }
    void Handle(const BooleanExpressionRequired&) override { slot = "BooleanExpressionRequired"; }
    void Handle(const IncompatibleTypes&) override { slot = "IncompatibleTypes"; }
    void Handle(const ItUsedWithoutWhose&) override { slot = "ItUsedWithoutWhose"; }
    void Handle(const OperationNotDefined& e) override {
        slot = "OperationNotDefined";
        detail = e.OperatorText();
    }
    void Handle(const ParsingFailure&) override { slot = "ParsingFailure"; }
    void Handle(const WordTooLong&) override { slot = "WordTooLong"; }
    void Handle(const PhraseTooLong&) override { slot = "PhraseTooLong"; }
    void Handle(const StringConstantTooLong&) override { slot = "StringConstantTooLong"; }
    void Handle(const UnfinishedStringConstant&) override { slot = "UnfinishedStringConstant"; }
    void Handle(const StringEncodingError&) override { slot = "StringEncodingError"; }
    void Handle(const IntegerConstantTooLarge&) override { slot = "IntegerConstantTooLarge"; }
    void Handle(const InvalidOperator&) override { slot = "InvalidOperator"; }
    void Handle(const UnexpectedCharacter&) override { slot = "UnexpectedCharacter"; }
    void Handle(const TupleIndexOutOfRange& e) override {
        slot = "TupleIndexOutOfRange";
        detail = std::to_string(e.Index());
    }
    void Handle(const TupleIndexNotAnIntegerLiteral&) override { slot = "TupleIndexNotAnIntegerLiteral"; }
    void HandleOtherParsingException() override { slot = "other parsing"; }
    void Handle(const InspectorInterruption& e) override {
        slot = "InspectorInterruption";
        detail = e.what();
    }
    void Handle(const ArgumentDoesNotExist&) override { slot = "ArgumentDoesNotExist"; }
    void Handle(const ArgumentNotUnique&) override { slot = "ArgumentNotUnique"; }
    void Handle(const ValueNotConverted&) override { slot = "ValueNotConverted"; }
    void Handle(const NoInspectorContext&) override { slot = "NoInspectorContext"; }
    void Handle(const UserDefinedInspectionError& e) override {
        slot = "UserDefinedInspectionError";
        detail = MakeString(e.Text());
    }
    void Handle(const InspectorDefinedError& e) override {
        slot = "InspectorDefinedError";
        detail = MakeString(e.GetErrorText());
    }
    void Handle(const CannotEvaluateNow&) override { slot = "CannotEvaluateNow"; }
    void HandleOtherEvaluationException(const std::exception& e) override {
        slot = "other evaluation";
        detail = e.what();
    }
    void HandleOtherEvaluationException() override { slot = "other evaluation, not std"; }
    void Handle(const ConversionHasWrongType& e) override {
        slot = "ConversionHasWrongType";
        detail = e.TypeText();
    }
    void HandleOtherCoercionException(const std::exception& e) override {
        slot = "other coercion";
        detail = e.what();
    }
    void HandleOtherCoercionException() override { slot = "other coercion, not std"; }
};

class EngineExceptions : public testing::Test {
protected:
    void SetUp() override { testsupport::LoadBuiltEngine(); }

    // Evaluates the text and dispatches what it throws.
    void Evaluate(const std::string& text) {
        InspectorExpression* handle = R::Create_New_Inspector_Expression(&m_context);
        try {
            R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
            R::End_Text_Of_Inspector_Expression(handle);
            R::Coerce_Inspector_Expression(handle, "boolean", "boolean");
            InspectionFingerprint fingerprint = {};
            R::First_Value_Of_Inspector_Expression_With_Fingerprint(handle, &fingerprint);
            m_handler.slot = "nothing thrown";
        } catch (...) {
            m_handler.HandleEvaluationException();
        }
        R::Delete_Inspector_Expression(handle);
    }

    testsupport::EngineTestContext m_context;
    RecordingHandler m_handler;
};

struct Row {
    std::string text;
    const char* slot;
    const char* detail;
};

TEST_F(EngineExceptions, EveryClassReachesItsSlotByType) {
    const Row rows[] = {
        {"throw \"bad_alloc\"", "bad_alloc", ""},
        {"throw \"InspectorInterruption\"", "InspectorInterruption", "InspectorInterruption"},
        {"throw \"SingularExpressionRequired\"", "SingularExpressionRequired", ""},
        {"throw \"BooleanExpressionRequired\"", "BooleanExpressionRequired", ""},
        {"throw \"IncompatibleTypes\"", "IncompatibleTypes", ""},
        {"throw \"ItUsedWithoutWhose\"", "ItUsedWithoutWhose", ""},
        {"throw \"OperationNotDefined\" \"<=>\"", "OperationNotDefined", "<=>"},
        {"throw \"ParsingFailure\"", "ParsingFailure", ""},
        {"throw \"WordTooLong\"", "WordTooLong", ""},
        {"throw \"PhraseTooLong\"", "PhraseTooLong", ""},
        {"throw \"StringConstantTooLong\"", "StringConstantTooLong", ""},
        {"throw \"UnfinishedStringConstant\"", "UnfinishedStringConstant", ""},
        {"throw \"StringEncodingError\"", "StringEncodingError", ""},
        {"throw \"IntegerConstantTooLarge\"", "IntegerConstantTooLarge", ""},
        {"throw \"InvalidOperator\"", "InvalidOperator", ""},
        {"throw \"UnexpectedCharacter\"", "UnexpectedCharacter", ""},
        {"throw \"TupleIndexOutOfRange\" 4000000000", "TupleIndexOutOfRange", "4000000000"},
        {"throw \"TupleIndexNotAnIntegerLiteral\"", "TupleIndexNotAnIntegerLiteral", ""},
        {"throw \"ArgumentDoesNotExist\"", "ArgumentDoesNotExist", ""},
        {"throw \"ArgumentNotUnique\"", "ArgumentNotUnique", ""},
        {"throw \"ValueNotConverted\"", "ValueNotConverted", ""},
        {"throw \"NoInspectorContext\"", "NoInspectorContext", ""},
        {"throw \"UserDefinedInspectionError\" \"disk is full\"", "UserDefinedInspectionError", "disk is full"},
        {"throw \"InspectorDefinedError\" \"chosen text\"", "InspectorDefinedError", "chosen text"},
        {"throw \"CannotEvaluateNow\"", "CannotEvaluateNow", ""},
        // No slot of its own.
        {"throw \"NoSuchObject\"", "other evaluation", "NoSuchObject"},
        {"throw \"ConversionHasWrongType\" \"html\"", "other evaluation", "ConversionHasWrongType"},
        // A parsing failure while the text is parsed, through the same dispatcher.
        {"(1", "ParsingFailure", ""},
        {"true and (throw \"CannotEvaluateNow\")", "CannotEvaluateNow", ""},
        {"false and (throw \"CannotEvaluateNow\")", "nothing thrown", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Evaluate(row.text);
        EXPECT_EQ(m_handler.slot, row.slot);
        if (std::string(row.slot) != "nothing thrown") {
            EXPECT_EQ(m_handler.detail, row.detail);
        }
    }
}

TEST_F(EngineExceptions, TheAgentsControlActionIsAnInterruption) {
    m_context.tooSoon = false;
    m_context.interrupt = true;
    m_context.SetWorld({{"a", "b"}});
    Evaluate("world \"a\" = \"b\"");
    EXPECT_EQ(m_handler.slot, "InspectorInterruption");
    EXPECT_EQ(m_handler.detail, "ControlAction");
}

TEST_F(EngineExceptions, CoercionFailuresReachTheCoercionSlots) {
    struct CoercionRow {
        const char* text;
        const char* type;
        const char* slot;
        const char* detail;
    };
    const CoercionRow rows[] = {
        {"1", "boolean", "ConversionHasWrongType", "boolean"},
        {"\"a\"", "integer", "ConversionHasWrongType", "integer"},
        {"true", "timed(boolean)", "ConversionHasWrongType", "timed(boolean)"},
        {"timed true", "timed(boolean)", "nothing thrown", ""},
    };
    for (const CoercionRow& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " as " + row.type);
        InspectorExpression* handle = R::Create_New_Inspector_Expression(&m_context);
        R::Add_Text_To_Inspector_Expression(handle, row.text, static_cast<uint32_t>(std::strlen(row.text)));
        R::End_Text_Of_Inspector_Expression(handle);
        try {
            R::Coerce_Inspector_Expression(handle, row.type, row.type);
            m_handler.slot = "nothing thrown";
            m_handler.detail.clear();
        } catch (...) {
            m_handler.HandleCoercionException();
        }
        R::Delete_Inspector_Expression(handle);
        EXPECT_EQ(m_handler.slot, row.slot);
        EXPECT_EQ(m_handler.detail, row.detail);
    }
    EXPECT_GT(m_handler.resets, 0);
}

}  // namespace
