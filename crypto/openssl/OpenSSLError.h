// The failures of OpenSSL calls: one class per failing operation, named
// after it, all derived from OpenSSLError. what() is the reasons OpenSSL
// queued on the calling thread, joined by "; ", then " (" the class name
// ")" -- or the class name alone when none was queued. The text is built
// by the first what() and kept; it takes the calling thread's queue, so ask
// on the thread that made the failing call, before further OpenSSL calls.
#pragma once

#include <string>

#include "foundation/errors/DebuggableException.h"

class OpenSSLError : public DebuggableException {
public:
    OpenSSLError() = default;
    ~OpenSSLError() override = default;
    const char* what() const noexcept override;
    ZIV_EXCEPTION_NAME(OpenSSLError)

private:
    mutable std::string m_diagnostic;  // empty until the first what()
};

// BIOs and BIO chains.
ZIV_EXCEPTION_CLASS(NewBIOFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(NewDigestBIOFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(BIOReadFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(BIOWriteFailed, OpenSSLError);
ZIV_EXCEPTION_CLASS(FlushBIOFailed, OpenSSLError);

// Digests.
ZIV_EXCEPTION_CLASS(EVP_add_digest_Failed, OpenSSLError);
