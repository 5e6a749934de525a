#include "crypto/openssl/MakeDiagnosticMessage.h"

#include <exception>

std::string MakeDiagnosticMessage() {
    const char* cNone = "No diagnostic message available";
    if (!std::current_exception()) return cNone;  // a bare rethrow would end the program
    try {
        throw;
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return cNone;  // an exception of no known family carries no text
    }
}
