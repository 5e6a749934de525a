// The ASN.1 time reader on arbitrary text, both as the string's contents and
// as a DER time decoded first: a time is read or refused with
// InvalidASN1_TIME, and a read time is a valid one.
#include <cstdint>
#include <cstdlib>

#include <openssl/asn1.h>
#include <openssl/err.h>

#include "crypto/openssl/asn1/AutoASN1UTCTime.h"
#include "crypto/openssl/OpenSSLError.h"

namespace {

void Read(const ASN1_TIME* time) {
    try {
        const TimeObject read = ReadASN1_TIME(time);
        if (!read.Valid() || read.zone.Offset() != 0) std::abort();
    } catch (const InvalidASN1_TIME&) {
        // A refused time is a valid outcome.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    AutoASN1UTCTime text(ASN1_STRING_type_new(V_ASN1_UTCTIME));
    if (text.IsEmpty() || !ASN1_STRING_set(text, data, static_cast<int>(size))) return 0;
    Read(text);
    const unsigned char* cursor = data;
    AutoASN1UTCTime decoded(d2i_ASN1_TIME(nullptr, &cursor, static_cast<long>(size)));
    if (!decoded.IsEmpty()) Read(decoded);
    ERR_clear_error();
    return 0;
}
