#include "uilink/pages/EvaluateString.h"

#include <cstring>
#include <new>

#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/errors/DebuggableException.h"
#include "uilink/pages/ProcessingInstructionErrors.h"

using R = RawInspectorEvaluator;

namespace {

enum class Stage { Parsing, Coercion, Evaluation };

[[noreturn]] void ThrowMessage(Stage stage) {
    byte area[ExpressionMessageMaker::cMessageCapacity];
    ExpressionMessageMaker messages{Data(area, sizeof area)};
    switch (stage) {
        case Stage::Parsing:
            messages.HandleParsingException();
            break;
        case Stage::Coercion:
            messages.HandleCoercionException();
            break;
        case Stage::Evaluation:
            messages.HandleEvaluationException();
            break;
    }
    const ConstData message = messages.Message();
    throw RelevanceStringEvaluationError(
        std::string(reinterpret_cast<const char*>(message.Start()), message.Length()));
}

}  // namespace

EvaluateString_Result EvaluateString(InspectorContext* context, ConstData text, const char* type) {
    EvaluateString_Result result;
    Stage stage = Stage::Parsing;
    InspectorExpression* expression = nullptr;
    ScopeExit deleteExpression([&] {
        if (expression) R::Delete_Inspector_Expression(expression);
    });
    try {
        expression = R::Create_New_Inspector_Expression(context);
        R::Clear_Inspector_Caches(nullptr);
        R::Add_Text_To_Inspector_Expression(expression, reinterpret_cast<const char*>(text.Start()), text.Length());
        R::End_Text_Of_Inspector_Expression(expression);

        stage = Stage::Coercion;
        InspectorSpan ownType = {nullptr, nullptr};
        R::Precoercion_Type_Name_Of_Inspector_Expression(expression, &ownType);
        const size_t ownLength = static_cast<size_t>(ownType.end - ownType.begin);
        if (ownLength != std::strlen(type) || std::memcmp(ownType.begin, type, ownLength) != 0) {
            R::Coerce_Inspector_Expression(expression, type, type);
        }
        R::Coerce_Inspector_Expression(expression, "string", "string");
        result.plural = R::Is_Inspector_Expression_Plural(expression);

        stage = Stage::Evaluation;
        for (const void* v = R::First_Value_Of_Inspector_Expression(expression); v;
             v = R::Next_Value_Of_Inspector_Expression(expression)) {
            auto value = static_cast<const InspectorStringValue*>(v);
            result.values.emplace_back(value->bytes, value->length);
        }
    } catch (const DebuggableException&) {
        ThrowMessage(stage);
    } catch (const std::bad_alloc&) {
        // Running out of memory fails this expression with its message.
        ThrowMessage(stage);
    }
    return result;
}
