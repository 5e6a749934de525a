// The trust decision of the tests that read signed messages: any chain of
// at least a signer and its trusted root is authorized, a shorter one is
// refused with FormatError.
#pragma once

#include <openssl/x509.h>

#include "crypto/trust/signatures/PKCS7SignaturePolicy.h"
#include "foundation/errors/DebuggableException.h"

namespace cryptotest {

class ChainOfTwoPolicy : public PKCS7SignaturePolicy {
public:
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override {
        if (sk_X509_num(parameter.chain) < 2) throw FormatError();
    }
};

}  // namespace cryptotest
