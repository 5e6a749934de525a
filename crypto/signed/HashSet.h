// HashSet: the running digests a HashAlgorithmSet selects (MD5 and SHA-1),
// fed through one DataReceiver. Set it up with the set, push the data through
// the receiver it returns, then read MD5() and SHA1(): the digest of each
// selected algorithm, null for one not selected. One thread at a time.
#pragma once

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "foundation/streams/DataTee.h"
#include "formats/mime/HashAlgorithmSet.h"

class HashSet {
public:
    HashSet() = default;
    HashSet(const HashSet&) = delete;
    HashSet& operator=(const HashSet&) = delete;

    // Binds the digests of the selected algorithms (the others ignore what
    // they get) and returns the receiver that feeds them; its Start begins
    // each digest. Throws EVP_add_digest_Failed when OpenSSL refuses a method.
    DataReceiver& operator()(HashAlgorithmSet set);

    HashAlgorithmSet Algorithms() const { return m_set; }
    OpenSSLHash* MD5() { return m_set & cHashMD5 ? &m_md5 : nullptr; }
    OpenSSLHash* SHA1() { return m_set & cHashSHA1 ? &m_sha1 : nullptr; }

private:
    OpenSSLHash m_md5;
    OpenSSLHash m_sha1;
    DataTee<2> m_tee;
    HashAlgorithmSet m_set = 0;
};
