// The failures of certificate-chain verification, one class per OpenSSL
// verification code: X509VerifyError<N> for the codes 2 to 32 and 50, and
// X509VerifyGenericError, their base, for every other code. They carry only
// the code: they derive from nothing, have no what() and no copier, and are
// caught by the verification code that throws them. Plain values.
#pragma once

#include <cstdint>

class X509VerifyGenericError {
public:
    explicit X509VerifyGenericError(int32_t code) : m_code(code) {}
    int32_t Code() const { return m_code; }

private:
    int32_t m_code;
};

// X509VerifyError<10>: certificate has expired; and so on for OpenSSL's
// X509_V_ERR codes.
template <int32_t N>
class X509VerifyError : public X509VerifyGenericError {
public:
    X509VerifyError() : X509VerifyGenericError(N) {}
};

// Throws X509VerifyError<code> for 2 to 32 and 50, else X509VerifyGenericError
// holding the code.
[[noreturn]] void ThrowX509VerifyError(int code);
