#include "crypto/openssl/OpenSSLError.h"

#include <openssl/err.h>

#include <new>

namespace {

// The reason text of a queued code; codes without one are written whole.
std::string ReasonText(unsigned long code) {
    const char* reason = ERR_reason_error_string(code);
    if (reason) return reason;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Empties the calling thread's queue, oldest first, into one text.
std::shared_ptr<const std::string> TakeQueuedReasons() {
    unsigned long code = ERR_get_error();
    if (code == 0) return nullptr;
    std::string text = ReasonText(code);
    while ((code = ERR_get_error()) != 0) text += "; " + ReasonText(code);
    return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

OpenSSLError::OpenSSLError() {
    try {
        m_reasons = TakeQueuedReasons();
    } catch (const std::bad_alloc&) {
        // No memory for the reasons: the exception still names what failed,
        // and the queue must not leak into the next failure's text.
        ERR_clear_error();
    }
}

const std::string& OpenSSLError::Reasons() const noexcept {
    static const std::string cNone;
    return m_reasons ? *m_reasons : cNone;
}

const char* OpenSSLError::what() const noexcept {
    if (!m_diagnostic.empty()) return m_diagnostic.c_str();
    try {
        if (!m_reasons) {
            m_diagnostic = ClassName();
            return m_diagnostic.c_str();
        }
        m_diagnostic = *m_reasons + " (" + ClassName() + ")";
        return m_diagnostic.c_str();
    } catch (const std::bad_alloc&) {
        // No memory for the text: the class name still says what failed.
        return ClassName();
    }
}
