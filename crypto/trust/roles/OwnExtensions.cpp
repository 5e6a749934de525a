/*
 * Teaches OpenSSL to encode and decode the program's own extensions and offers functions to make,
 * add, remove and read those carried in CRLs. Small callbacks adapt each value type to OpenSSL's
 * extension method table, and static method slots hold the registered entries. The makers and
 * getters register the types first, because OpenSSL finds the codec through the extension's NID.
 * The slots are shared and unlocked, so the first registration must finish before other threads
 * come in.
 */
#include "crypto/trust/roles/OwnExtensions.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <string>
#include <vector>

#include "crypto/openssl/certificates/AutoX509_CRL.h"
#include "crypto/openssl/certificates/DERSetOf.h"
#include "crypto/trust/roles/OwnObjectIdentifiers.h"
#include "foundation/containers/ScopeExit.h"

namespace {

// Indirect revocation list: OpenSSL's own TBSCertList codec.
void* NewCRLInfo() { return X509_CRL_INFO_new(); }
void FreeCRLInfo(void* value) { X509_CRL_INFO_free(static_cast<X509_CRL_INFO*>(value)); }
void* DecodeCRLInfo(void* reuse, const unsigned char** in, long length) {
    // With nothing to reuse, a null pointer makes d2i allocate a new object. Otherwise d2i gets
    // the address of the local parameter, so the caller learns the result only from the return
    // value.
    return d2i_X509_CRL_INFO(reinterpret_cast<X509_CRL_INFO**>(reuse ? &reuse : nullptr), in, length);
}
int EncodeCRLInfo(const void* value, unsigned char** out) {
    return i2d_X509_CRL_INFO(static_cast<const X509_CRL_INFO*>(value), out);
}

// Supporting certificates: a certificate stack in the [1] SET OF form.
void* NewCertificates() { return sk_X509_new_null(); }
void FreeCertificates(void* value) { sk_X509_pop_free(static_cast<STACK_OF(X509)*>(value), X509_free); }
void* DecodeCertificates(void*, const unsigned char** in, long length) {
    // Rejected before the cast to uint32_t below, which would turn a length of -1 into 4294967295.
    if (length <= 0) return nullptr;
    STACK_OF(X509)* stack = sk_X509_new_null();
    if (!stack) return nullptr;
    // The callback reports how many bytes its element used; 0 stands for failure, both for a
    // certificate that does not parse and for a push that fails.
    const bool read = ReadDERSetOf(ConstData(*in, static_cast<uint32_t>(length)), [stack](ConstData element) -> uint32_t {
        const unsigned char* cursor = element.Start();
        X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(element.Length()));
        if (!certificate) return 0;
        if (sk_X509_push(stack, certificate) == 0) {
            // The stack owns a certificate only after a successful push, so a refused one has to
            // be freed here.
            X509_free(certificate);
            return 0;
        }
        return static_cast<uint32_t>(cursor - element.Start());
    });
    if (!read) {
        // Certificates pushed before the failure belong to the stack and are released with it, so
        // a partly read set is never returned.
        sk_X509_pop_free(stack, X509_free);
        return nullptr;
    }
    *in += length;
    return stack;
}
// Follows the i2d convention. A null out only asks for the size; a null *out gets a buffer
// allocated with OPENSSL_malloc and left pointing at its start; otherwise the bytes go to *out,
// which is moved past them. A certificate that cannot be encoded gives -1.
int EncodeCertificates(const void* value, unsigned char** out) {
    const auto* stack = static_cast<const STACK_OF(X509)*>(value);
    std::vector<std::string> encodings;
    for (int i = 0; i < sk_X509_num(stack); ++i) {
        unsigned char* der = nullptr;
        const int length = i2d_X509(sk_X509_value(stack, i), &der);
        if (length <= 0) return -1;
        encodings.emplace_back(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
        // i2d_X509 allocated this buffer because der was null; the string above holds its own
        // copy.
        OPENSSL_free(der);
    }
    std::vector<ConstData> elements(encodings.begin(), encodings.end());
    const unsigned long size = DERSetOfWrittenSize(elements);
    if (!out) return static_cast<int>(size);
    unsigned char* start = *out;
    if (!start) {
        start = static_cast<unsigned char*>(OPENSSL_malloc(size));
        if (!start) return -1;
        *out = start;
        Buffer buffer(Data(start, start + size));
        WriteDERSetOf(buffer, elements);
        return static_cast<int>(size);
    }
    // The caller's buffer must already have room for the size reported by an earlier call with a
    // null out.
    Buffer buffer(Data(start, start + size));
    WriteDERSetOf(buffer, elements);
    *out += size;
    return static_cast<int>(size);
}

// Roles: one OCTET STRING.
void* NewOctets() { return ASN1_OCTET_STRING_new(); }
void FreeOctets(void* value) { ASN1_OCTET_STRING_free(static_cast<ASN1_OCTET_STRING*>(value)); }
void* DecodeOctets(void* reuse, const unsigned char** in, long length) {
    return d2i_ASN1_OCTET_STRING(reinterpret_cast<ASN1_OCTET_STRING**>(reuse ? &reuse : nullptr), in, length);
}
int EncodeOctets(const void* value, unsigned char** out) {
    return i2d_ASN1_OCTET_STRING(static_cast<const ASN1_OCTET_STRING*>(value), out);
}

X509V3_EXT_METHOD Method(int nid, X509V3_EXT_NEW make, X509V3_EXT_FREE release, X509V3_EXT_D2I decode,
                         X509V3_EXT_I2D encode) {
    // The item pointer stays null, which makes OpenSSL use the four function pointers instead of
    // an ASN.1 template. The text conversion callbacks stay null too.
    X509V3_EXT_METHOD method = {};
    method.ext_nid = nid;
    method.ext_new = make;
    method.ext_free = release;
    method.d2i = decode;
    method.i2d = encode;
    return method;
}

// OpenSSL keeps pointers to the methods: they live for the process.
X509V3_EXT_METHOD sIndirectMethod, sSupportingMethod, sOwnerMethod, sUserMethod;

void RegisterOnce(X509V3_EXT_METHOD& method, int nid, X509V3_EXT_NEW make, X509V3_EXT_FREE release,
                  X509V3_EXT_D2I decode, X509V3_EXT_I2D encode) {
    // An empty slot has ext_nid 0, which is NID_undef, so it cannot be mistaken for a registered
    // one.
    if (method.ext_nid == nid) return;
    if (X509V3_EXT_get_nid(nid)) return;  // a method was added before under this NID
    method = Method(nid, make, release, decode, encode);
    // A refused registration leaves the slot empty, so the next call tries again.
    ScopeExit clearMethod([&] { method = {}; });
    RegisterX509ExtensionType(&method);
    // After success OpenSSL points at this slot, so the guard must be released or it would wipe a
    // live method.
    clearMethod.Release();
}

}  // namespace

void RegisterOwnExtensionTypes() {
    RegisterOnce(sIndirectMethod, ZIVIndirectRevocationNID(), &NewCRLInfo, &FreeCRLInfo, &DecodeCRLInfo,
                 &EncodeCRLInfo);
    RegisterOnce(sSupportingMethod, TavrelSupportingCertificatesNID(), &NewCertificates, &FreeCertificates,
                 &DecodeCertificates, &EncodeCertificates);
    // Both roles use the same octet string codec but need a slot each, since a method carries a
    // single NID.
    RegisterOnce(sOwnerMethod, ZIVRoleCustomSiteOwnerNID(), &NewOctets, &FreeOctets, &DecodeOctets, &EncodeOctets);
    RegisterOnce(sUserMethod, ZIVRoleCustomSiteUserNID(), &NewOctets, &FreeOctets, &DecodeOctets, &EncodeOctets);
}

AutoX509Extension MakeZIVIndirectRevocationExtension(X509_CRL_INFO* list) {
    // The type has to be registered before the value can be encoded through it.
    RegisterOwnExtensionTypes();
    return MakeX509Extension(ZIVIndirectRevocationNID(), false, list);
}

void AddZIVIndirectRevocationExtension(X509_CRL* crl, X509_CRL_INFO* list) {
    AutoX509Extension extension = MakeZIVIndirectRevocationExtension(list);
    AddExtension(crl, extension);
}

void DeleteZIVIndirectRevocationExtensions(X509_CRL* crl) { DeleteExtensionsByNID(crl, ZIVIndirectRevocationNID()); }

// The search starts just after position. With matching extensions at 2 and 5, a start of -1 finds
// 2, the next call finds 5, and the one after finds nothing.
AutoX509_CRL_INFO GetNextZIVIndirectRevocation(X509_CRL* crl, int& position) {
    if (!crl) throw GetZIVIndirectRevocationFailed();
    RegisterOwnExtensionTypes();
    const int nid = ZIVIndirectRevocationNID();
    const int next = X509_CRL_get_ext_by_NID(crl, nid, position);
    // Position is left unchanged here, so calling again gives null again.
    if (next < 0) return AutoX509_CRL_INFO();
    position = next;
    void* list = X509V3_EXT_d2i(X509_CRL_get_ext(crl, next));
    if (!list) {
        // The failure is reported as a null list, so its entries are taken off OpenSSL's error
        // queue, where a later call's error check could mistake them for its own.
        ERR_clear_error();
        position = X509_CRL_get_ext_count(crl);  // a damaged value ends the iteration
    }
    return AutoX509_CRL_INFO(static_cast<X509_CRL_INFO*>(list));
}

AutoX509_CRL_INFO GetFirstZIVIndirectRevocation(X509_CRL* crl, int& position) {
    // -1 makes the search begin at index 0, whatever the caller's variable held before.
    position = -1;
    return GetNextZIVIndirectRevocation(crl, position);
}

AutoX509Extension MakeSupportingCertificatesExtension(STACK_OF(X509) * certificates) {
    RegisterOwnExtensionTypes();
    return MakeX509Extension(TavrelSupportingCertificatesNID(), false, certificates);
}

void AddSupportingCertificatesExtension(X509_CRL* crl, STACK_OF(X509) * certificates) {
    AutoX509Extension extension = MakeSupportingCertificatesExtension(certificates);
    AddExtension(crl, extension);
}

void DeleteSupportingCertificates(X509_CRL* crl) { DeleteExtensionsByNID(crl, TavrelSupportingCertificatesNID()); }

AutoX509Stack GetSupportingCertificates(X509_CRL* crl) {
    if (!crl) throw GetCRLSupportingCertificatesFailed();
    RegisterOwnExtensionTypes();
    // The search starts at -1 and is not repeated, so later extensions of this type are ignored.
    const int at = X509_CRL_get_ext_by_NID(crl, TavrelSupportingCertificatesNID(), -1);
    if (at < 0) return AutoX509Stack();
    void* certificates = X509V3_EXT_d2i(X509_CRL_get_ext(crl, at));
    if (!certificates) ERR_clear_error();
    // X509V3_EXT_d2i returns a newly decoded stack separate from the CRL, and the returned owner
    // takes it over.
    return AutoX509Stack(static_cast<STACK_OF(X509)*>(certificates));
}
