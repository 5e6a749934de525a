#include "foundation/bytes/SHA1Digest.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "foundation/streams/HexEncoder.h"

std::string SHA1Digest(ConstData bytes) {
    byte digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.Start(), bytes.Length(), digest, &length, EVP_sha1(), nullptr) != 1) {
        // The reasons queued are of no use to a caller that only asked for a fingerprint.
        ERR_clear_error();
        throw SHA1DigestFailed();
    }
    byte area[2 * EVP_MAX_MD_SIZE];  // two digits per byte always fit
    Buffer out(Data(area, sizeof area));
    HexEncoder encoder;
    encoder()(ConstData(digest, length), out);
    return MakeString(out.Used());
}
