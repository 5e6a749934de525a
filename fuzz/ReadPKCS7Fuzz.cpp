// PKCS#7 DER from outside (the signatures of signed messages) read and
// inspected the way the verifier does: read or refused with ReadPKCS7Failed,
// then its type, its signer infos matched against its certificates, its
// signers looked up, a copy made and the object written back.
#include <cstdint>
#include <cstdlib>

#include <openssl/err.h>
#include <openssl/pkcs7.h>

#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/pkcs7/AutoPKCS7.h"
#include "crypto/openssl/OpenSSLError.h"

namespace {

void InspectSigned(PKCS7* object) {
    PKCS7_SIGNED* content = GetSigned(object);
    STACK_OF(X509)* certificates = content->cert;
    STACK_OF(PKCS7_SIGNER_INFO)* signers = content->signer_info;
    for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
        const PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signers, i);
        (void)Matches(signer, nullptr);
        for (int j = 0; j < sk_X509_num(certificates); ++j) (void)Matches(signer, sk_X509_value(certificates, j));
    }
    AutoX509ReferenceStack found = GetSigners(object, nullptr);
    for (int i = 0; i < found.Count(); ++i) {
        if (!found.At(i)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    try {
        AutoBIO in = NewBIO(ConstData(data, static_cast<uint32_t>(size)));
        AutoPKCS7 object = ReadPKCS7(in);
        try {
            InspectSigned(object);
        } catch (const WrongPKCS7Type&) {
            try {
                (void)GetEnveloped(object);
            } catch (const WrongPKCS7Type&) {
                // Neither kind: refused as the verifier and decoder refuse it.
            }
        }
        AutoPKCS7 copy = DuplicatePKCS7(object);
        AutoBIO out = NewBIO(BIO_s_null());
        WritePKCS7(out, copy);
    } catch (const OpenSSLError&) {
        // A refused object is a valid outcome; only crashes and sanitizer reports count.
    }
    ERR_clear_error();
    return 0;
}
