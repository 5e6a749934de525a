/*
 * Turns the exception in flight into a transfer status by rethrowing it and sorting it by type, so
 * that a caller needs one catch block and one call.
 */
#include "sites/gathering/DispatchErrors.h"

#include "runtime/control/DeferredAction.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/control/DeferredAction.h"
#include "runtime/files/FileErrors.h"

TransportStatus DispatchErrors::Gather() {
    try {
        // With no exception being handled, this statement would end the program through
        // std::terminate.
        throw;
    } catch (const DeferredAction&) {
        throw;
    } catch (const FileIOError& e) {
        return TransportStatus(cTransportSyncFileError, Stringy(e.what()));
    } catch (const FormatError& e) {
        return TransportStatus(cTransportSyncFileError, Stringy(e.what()));
    } catch (const DebuggableException&) {
        return TransportStatus(cTransportUndefined);
    }
}
