#include "evaluation/exceptions/ExpressionMessageMaker.h"

#include "foundation/bytes/Numeral.h"

void ExpressionMessageMaker::AppendOther(const char* known, const char* unknown) {
    try {
        throw;
    } catch (const DebuggableException& e) {
        Append(known);
        Append(e.what());
    } catch (...) {
        // Of no known class: the message says it is unknown.
        Append(unknown);
    }
}

void ExpressionMessageMaker::Handle(const std::bad_alloc&) { Append("There's not enough memory."); }
void ExpressionMessageMaker::Handle(const SingularExpressionRequired&) {
    Append("A singular expression is required.");
}
void ExpressionMessageMaker::Handle(const BooleanExpressionRequired&) { Append("A boolean expression is required."); }
void ExpressionMessageMaker::Handle(const IncompatibleTypes&) { Append("Incompatible types."); }
void ExpressionMessageMaker::Handle(const ItUsedWithoutWhose&) {
    Append("\"It\" used outside of \"whose\" clause.");
}
void ExpressionMessageMaker::Handle(const OperationNotDefined& e) {
    Append("The operator \"");
    Append(e.OperatorText());
    Append("\" is not defined.");
}
void ExpressionMessageMaker::Handle(const ParsingFailure&) { Append("This expression could not be parsed."); }
void ExpressionMessageMaker::Handle(const WordTooLong&) { Append("This expression has a very long word."); }
void ExpressionMessageMaker::Handle(const PhraseTooLong&) { Append("This expression has a very long phrase."); }
void ExpressionMessageMaker::Handle(const StringConstantTooLong&) { Append("This expression has a very long string."); }
void ExpressionMessageMaker::Handle(const UnfinishedStringConstant&) {
    Append("A string constant had no ending quotation mark.");
}
void ExpressionMessageMaker::Handle(const StringEncodingError&) {
    Append("A string constant had an improper %-sequence.");
}
void ExpressionMessageMaker::Handle(const IntegerConstantTooLarge&) { Append("An integer constant was too large."); }
void ExpressionMessageMaker::Handle(const InvalidOperator&) { Append("This expression has strange punctuation."); }
void ExpressionMessageMaker::Handle(const UnexpectedCharacter&) {
    Append("This expression contained a character which is not allowed.");
}
void ExpressionMessageMaker::Handle(const TupleIndexOutOfRange& e) {
    Append("The tuple index ");
    Numeral index(static_cast<long long>(e.Index()));
    Append(index.Text());
    Append(" is out of range.");
}
void ExpressionMessageMaker::Handle(const TupleIndexNotAnIntegerLiteral&) {
    Append("This expression contained a tuple index which was not an integer literal.");
}
void ExpressionMessageMaker::HandleOtherParsingException() {
    AppendOther("The expression could not be understood: ",
                "The expression could not be understood for an unknown reason.");
}

void ExpressionMessageMaker::Handle(const ConversionHasWrongType& e) {
    Append("The conversion \"as ");
    Append(e.TypeText());
    Append("\" does not produce the required type.");
}
void ExpressionMessageMaker::HandleOtherCoercionException() {
    AppendOther("The expression could not be converted: ",
                "The expression could not be converted for an unknown reason.");
}

void ExpressionMessageMaker::Handle(const InspectorInterruption&) { Append("Inspector interrupted."); }
void ExpressionMessageMaker::Handle(const ArgumentDoesNotExist&) {
    Append("Singular expression refers to nonexistent object.");
}
void ExpressionMessageMaker::Handle(const ArgumentNotUnique&) {
    Append("Singular expression refers to non-unique object.");
}
void ExpressionMessageMaker::Handle(const ValueNotConverted&) { Append("Could not convert value to required type."); }
void ExpressionMessageMaker::Handle(const NoInspectorContext&) { Append("No inspector context."); }
void ExpressionMessageMaker::Handle(const UserDefinedInspectionError& e) {
    Append("User-defined error: ");
    Append(e.Text());
}
void ExpressionMessageMaker::Handle(const InspectorDefinedError& e) { Append(e.GetErrorText()); }
void ExpressionMessageMaker::Handle(const CannotEvaluateNow&) {
    Append("Cannot evaluate expression now or in this context.");
}
void ExpressionMessageMaker::HandleOtherEvaluationException() {
    AppendOther("The expression could not be evaluated: ",
                "The expression could not be evaluated for an unknown reason.");
}
