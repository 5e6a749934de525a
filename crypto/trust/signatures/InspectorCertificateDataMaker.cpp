/*
 * Condenses a certificate into the engine's fixed-size record: the hash as hexadecimal text with
 * its length, and the start of validity in microseconds.
 */
#include "crypto/trust/signatures/InspectorCertificateDataMaker.h"

#include <cstring>
#include <string>

#include "crypto/openssl/asn1/AutoASN1UTCTime.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeObject.h"

InspectorCertificateData MakeInspectorCertificateData(X509* certificate) {
    InspectorCertificateData data = {};
    const std::string hex = OpenSSLHashValue(SHA1Hash(certificate)).AsHexString();
    // Tested before the copy because the destination array has a fixed size. A SHA-1 digest of 20
    // bytes gives 40 characters, which just fits.
    if (hex.size() > InspectorCertificateData::cFingerprintLength) throw ConstDataCapacityExceeded();
    data.fingerprintLength = static_cast<uint32_t>(hex.size());
    memcpy(data.fingerprint, hex.data(), hex.size());
    const ASN1_TIME* notBefore = certificate ? X509_get0_notBefore(certificate) : nullptr;
    data.notBefore = Instant(ReadASN1_TIME(notBefore)).Microseconds();
    return data;
}
