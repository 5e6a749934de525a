// The signed-message reader on arbitrary bytes: signed part, canonical
// digests, signature parts decoded and parsed as PKCS#7, signers verified and
// then authorized under a policy with an empty trusted store. The input is
// also fed in two pieces cut at a point taken from it: the number of
// verified signers must not change.
#include <cstdint>
#include <cstdlib>

#include <openssl/err.h>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/SignatureSet.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/SignedMessageMaker.h"

namespace {

class NobodyPolicy : public PKCS7SignaturePolicy {
public:
    void CheckAuthorization(const PKCS7SignaturePolicyParameter&) const override {}
};

// The verified count, or -1 when the reader refused the message.
long Read(ConstData input, uint32_t cut) {
    SignatureSet set;
    SignedMessageMaker reader;
    MessageMaker parser;
    LineMaker lines;
    DataReceiver& head = lines(parser(reader(LineReceiver::ignore, set)));
    try {
        head.Start();
        head.Receive(input.Sub(0, cut));
        head.Receive(input.From(cut));
        head.ReceiveEnd();
    } catch (const DebuggableException&) {
        return -1;  // not a signed message, an overlong parameter, ...
    }
    const long verified = static_cast<long>(set.VerifiedCount());
    set.AuthorizeSigners(NobodyPolicy());
    try {
        set.ThrowAuthorizationError();
        std::abort();  // nothing is trusted: nothing may be authorized
    } catch (const NoAuthorizedSignature&) {
        // The expected outcome.
    }
    return verified;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (InitializeOpenSSL(false), true);
    (void)initialized;
    if (size > UINT32_MAX || size == 0) return 0;
    const ConstData input(data, static_cast<uint32_t>(size));
    const uint32_t cut = data[0] % static_cast<uint32_t>(size);
    if (Read(input, 0) != Read(input, cut)) std::abort();
    ERR_clear_error();
    return 0;
}
