#include "evaluation/exceptions/EvaluationExceptionHandler.h"

void EvaluationExceptionHandler::HandleEvaluationException() {
    Reset();
    try {
        throw;
    } catch (const InspectorInterruption& e) {
        Handle(e);
    } catch (const std::bad_alloc& e) {
        Handle(e);
    } catch (const ArgumentDoesNotExist& e) {
        Handle(e);
    } catch (const ArgumentNotUnique& e) {
        Handle(e);
    } catch (const ValueNotConverted& e) {
        Handle(e);
    } catch (const NoInspectorContext& e) {
        Handle(e);
    } catch (const UserDefinedInspectionError& e) {
        Handle(e);
    } catch (const InspectorDefinedError& e) {
        Handle(e);
    } catch (const CannotEvaluateNow& e) {
        Handle(e);
    } catch (const NoSuchObject& e) {
        HandleOtherEvaluationException(e);
    } catch (...) {
        // Not an evaluation error: the parsing errors are tried next.
        try {
            HandleParsingSpecificExceptions();
        } catch (const std::exception& e) {
            HandleOtherEvaluationException(e);
        } catch (...) {
            // Of no known class: the handler makes its general message.
            HandleOtherEvaluationException();
        }
    }
}
