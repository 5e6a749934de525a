/*
 * Gathers a token byte by byte and, at each comma and at the end, adds the bit found for it to the
 * caller's set, which must be bound before Start.
 */
#include "formats/mime/HashAlgorithmReceiver.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/containers/TokenTable.h"

namespace {

constexpr TokenTableAssociation<HashAlgorithmSet> cAlgorithms[] = {
    {"md5", cHashMD5},      {"pgp-md5", cHashMD5}, {"pgp-sha1", cHashSHA1},
    {"rsa-md5", cHashMD5},  {"rsa-sha1", cHashSHA1}, {"sha1", cHashSHA1},
    {nullptr, 0},
};

}  // namespace

HashAlgorithmSet HashAlgorithmReceiver::Lookup(ConstData token) {
    static const TokenTable<HashAlgorithmSet> table(cAlgorithms);
    return table[token];
}

void HashAlgorithmReceiver::Start() {
    *m_set = 0;
    m_tokenLength = 0;
}

void HashAlgorithmReceiver::Receive(ConstData data) {
    for (const byte* p = data.Start(); p != data.End(); ++p) {
        if (*p == ',') {
            EndToken();
            continue;
        }
        // Blanks vanish inside a token too: "sh a1" reads as sha1.
        if (*p <= 0x20) continue;
        if (m_tokenLength == cTokenCapacity) throw DataOverflow();
        m_token[m_tokenLength++] = Ascii::ToLowerCase(*p);
    }
}

void HashAlgorithmReceiver::ReceiveEnd() { EndToken(); }

// An empty token, as between the commas of "md5,,sha1", is unlisted and adds 0.
void HashAlgorithmReceiver::EndToken() {
    *m_set |= Lookup(ConstData(m_token, m_tokenLength));
    m_tokenLength = 0;
}
