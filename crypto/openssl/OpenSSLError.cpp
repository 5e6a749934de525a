#include "crypto/openssl/OpenSSLError.h"

#include <openssl/err.h>

namespace {

// The reason text of a queued code; codes without one are written whole.
std::string ReasonText(unsigned long code) {
    const char* reason = ERR_reason_error_string(code);
    if (reason) return reason;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace

const char* OpenSSLError::what() const noexcept {
    if (!m_diagnostic.empty()) return m_diagnostic.c_str();
    try {
        unsigned long code = ERR_get_error();
        if (code == 0) {
            m_diagnostic = ClassName();
            return m_diagnostic.c_str();
        }
        std::string text = ReasonText(code);
        while ((code = ERR_get_error()) != 0) text += "; " + ReasonText(code);
        text += std::string(" (") + ClassName() + ")";
        m_diagnostic = std::move(text);
        return m_diagnostic.c_str();
    } catch (...) {
        // No memory for the text: the class name still says what failed.
        return ClassName();
    }
}
