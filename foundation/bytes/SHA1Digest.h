// The SHA-1 digest of a span of bytes in one call, as 40 lower-case
// hexadecimal digits. For the few lower-layer callers that only need the
// text of a digest (version fingerprints); streamed digests and the digest
// state that signature checks read are OpenSSLHash's (crypto/openssl).
// Calls OpenSSL's EVP directly, under the default properties in force (FIPS
// or not), so it needs no set-up of its own. A pure function; any thread.
#pragma once

#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// OpenSSL refused the digest (no provider offers SHA-1, or no memory).
ZIV_EXCEPTION_CLASS(SHA1DigestFailed, DebuggableException);

// The empty span gives the digest of no bytes. Throws SHA1DigestFailed.
std::string SHA1Digest(ConstData bytes);
