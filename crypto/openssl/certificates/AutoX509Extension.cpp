#include "crypto/openssl/certificates/AutoX509Extension.h"

#include "crypto/openssl/asn1/AutoASN1BitString.h"
#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/OpenSSLError.h"

AutoX509Extension DuplicateX509Extension(X509_EXTENSION* extension) {
    X509_EXTENSION* copy = X509_EXTENSION_dup(extension);
    if (!copy) throw DuplicateX509Extension_Failed();
    return AutoX509Extension(copy);
}

AutoX509Extension MakeX509Extension(int nid, bool critical, void* value) {
    X509_EXTENSION* extension = X509V3_EXT_i2d(nid, critical ? 1 : 0, value);
    if (!extension) throw MakeX509Extension_Failed();
    return AutoX509Extension(extension);
}

AutoX509Extension MakeX509Extension(AUTHORITY_KEYID* keyID) {
    return MakeX509Extension(cNIDAuthorityKeyID, false, keyID);
}

AutoX509Extension MakeKeyUsageExtension(unsigned long usage) {
    AutoASN1BitString bits = NewASN1BitString();
    for (int n = 31; n >= 0; --n) {
        if (usage & (1UL << n)) SetBit(bits, static_cast<unsigned long>(n), true);
    }
    return MakeX509Extension(cNIDKeyUsage, true, bits.Get());
}

int RegisterX509ExtensionType(X509V3_EXT_METHOD* method) {
    if (X509V3_EXT_add(method) == 0) throw RegisterX509ExtensionType_Failed();
    return method->ext_nid;
}
