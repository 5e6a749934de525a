#include "evaluation/exceptions/ParsingExceptionHandler.h"

void ParsingExceptionHandler::HandleParsingSpecificExceptions() {
    try {
        throw;
    } catch (const std::bad_alloc& e) {
        Handle(e);
    } catch (const SingularExpressionRequired& e) {
        Handle(e);
    } catch (const BooleanExpressionRequired& e) {
        Handle(e);
    } catch (const IncompatibleTypes& e) {
        Handle(e);
    } catch (const ItUsedWithoutWhose& e) {
        Handle(e);
    } catch (const OperationNotDefined& e) {
        Handle(e);
    } catch (const ParsingFailure& e) {
        Handle(e);
    } catch (const WordTooLong& e) {
        Handle(e);
    } catch (const PhraseTooLong& e) {
        Handle(e);
    } catch (const StringConstantTooLong& e) {
        Handle(e);
    } catch (const UnfinishedStringConstant& e) {
        Handle(e);
    } catch (const StringEncodingError& e) {
        Handle(e);
    } catch (const IntegerConstantTooLarge& e) {
        Handle(e);
    } catch (const InvalidOperator& e) {
        Handle(e);
    } catch (const UnexpectedCharacter& e) {
        Handle(e);
    } catch (const TupleIndexOutOfRange& e) {
        Handle(e);
    } catch (const TupleIndexNotAnIntegerLiteral& e) {
        Handle(e);
    }
}

void ParsingExceptionHandler::HandleParsingException() {
    Reset();
    try {
        HandleParsingSpecificExceptions();
    } catch (const std::exception& e) {
        HandleOtherParsingException(e);
    } catch (...) {
        // Of no known class: the handler makes its general message.
        HandleOtherParsingException();
    }
}
