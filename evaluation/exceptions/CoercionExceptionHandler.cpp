#include "evaluation/exceptions/CoercionExceptionHandler.h"

void CoercionExceptionHandler::HandleCoercionException() {
    Reset();
    try {
        throw;
    } catch (const std::bad_alloc& e) {
        Handle(e);
    } catch (const ConversionHasWrongType& e) {
        Handle(e);
    } catch (const OperationNotDefined& e) {
        Handle(e);
    } catch (const std::exception& e) {
        HandleOtherCoercionException(e);
    } catch (...) {
        // Of no class named above: the handler makes its general message.
        HandleOtherCoercionException();
    }
}
