/*
 * Streams a file, or a range of it, into a hash that serves as ReadFile's receiver, and takes the
 * value once the reading has ended.
 */
#include "crypto/openssl/digests/HashFile.h"

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "runtime/files/ReadFile.h"

OpenSSLHashValue HashFile(const FileLocation& location, const EVP_MD* digest, uint32_t from) {
    OpenSSLHash hash;
    ReadFile(location, hash(digest), from);
    return hash.Value();
}

OpenSSLHashValue HashFile(const FileLocation& location, const EVP_MD* digest, uint32_t from, uint32_t to) {
    OpenSSLHash hash;
    ReadFile(location, hash(digest), from, to);
    return hash.Value();
}
