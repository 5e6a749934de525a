#include "evaluation/EvaluationExceptionHandler.h"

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
        try {
            HandleParsingSpecificExceptions();
        } catch (const std::exception& e) {
            HandleOtherEvaluationException(e);
        } catch (...) {
            HandleOtherEvaluationException();
        }
    }
}
