// HashAlgorithmReceiver: reads a "micalg" value (tokens separated by ',',
// blanks and control bytes skipped, case ignored) into a HashAlgorithmSet:
// md5, rsa-md5 and pgp-md5 select MD5; sha1, rsa-sha1 and pgp-sha1 select
// SHA-1; other tokens select nothing. Start clears the bound set, so the last
// "micalg" parameter wins. Tokens are collected in a 20-byte buffer inside
// the object; a longer token names no listed algorithm and is refused with
// DataOverflow rather than cut. One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/DataReceiver.h"
#include "formats/mime/HashAlgorithmSet.h"

class HashAlgorithmReceiver : public DataReceiver {
public:
    static constexpr uint32_t cTokenCapacity = 20;

    DataReceiver& operator()(HashAlgorithmSet& set) {
        m_set = &set;
        return *this;
    }

    using DataReceiver::Receive;
    void Start() override;
    // Throws DataOverflow for a token of more than 20 bytes.
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

    // The set bit of a lower-case token; 0 when unlisted.
    static HashAlgorithmSet Lookup(ConstData token);

private:
    void EndToken();

    byte m_token[cTokenCapacity] = {};
    uint32_t m_tokenLength = 0;
    HashAlgorithmSet* m_set = nullptr;
};
