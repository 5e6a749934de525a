/*
 * Hashes the text form of a version in one pass and returns the digest as hexadecimal text.
 */
#include "crypto/openssl/digests/ManyVersionToSHA1.h"

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"
#include "foundation/streams/DataReceiver.h"

std::string ManyVersionToSHA1(ConstManyVersionRef v) {
    const auto text = ManyVersionToText(v);
    OpenSSLHash hash;
    // The view points into text, which must outlive this call.
    StartReceiveAndEnd(hash(SHA1()), static_cast<ConstData>(text));
    return hash.Value().AsHexString();
}
