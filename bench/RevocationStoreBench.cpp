// Revocation checks of one certificate pair against a store of 10, 100, 1000
// and 4096 (the store's bound) CRLs of different issuers (the curve), for a certificate no list names
// and for one the last list revokes, and the offer of a list the store
// already holds. The lists carry no authority key identifier, so every stored
// list is a candidate: the worst case. The store looks at the serial number
// first and remembers the key each list verified under, so neither a check
// nor an offer costs a signature verification per stored CRL (an offer makes
// one, finding the new list's signer). Peer: one X509_CRL_verify, the cost
// they must not multiply. Unkeyed lists are found by their issuer name, so
// a check of a certificate no list names costs at most twice as much at
// 4096 lists as at 10.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/X509RevocationStore.h"

namespace {

struct Issuer {
    EVP_PKEY* key;
    X509* certificate;
};

Issuer MakeIssuer(int index) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), index + 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    const std::string cn = "Issuer " + std::to_string(index);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509_set_pubkey(certificate, key);
    X509_sign(certificate, key, EVP_sha256());
    return {key, certificate};
}

X509_CRL* MakeCRL(const Issuer& issuer, long revokedSerial) {
    X509_CRL* crl = X509_CRL_new();
    X509_CRL_set_version(crl, 1);
    X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuer.certificate));
    ASN1_TIME* now = ASN1_TIME_adj(nullptr, time(nullptr), 0, 0);
    X509_CRL_set1_lastUpdate(crl, now);
    ASN1_TIME_free(now);
    X509_REVOKED* entry = X509_REVOKED_new();
    ASN1_INTEGER* serial = ASN1_INTEGER_new();
    ASN1_INTEGER_set(serial, revokedSerial);
    X509_REVOKED_set_serialNumber(entry, serial);
    ASN1_INTEGER_free(serial);
    ASN1_TIME* when = ASN1_TIME_adj(nullptr, time(nullptr), 0, 0);
    X509_REVOKED_set_revocationDate(entry, when);
    ASN1_TIME_free(when);
    X509_CRL_add0_revoked(crl, entry);
    X509_CRL_sign(crl, issuer.key, EVP_sha256());
    return crl;
}

struct Fixture {
    std::vector<Issuer> issuers;
    X509RevocationStore store;
    X509* leaf = nullptr;  // issued (in name) by the last issuer
};

Fixture& Store(int count) {
    static Fixture* fixtures[4] = {};
    const int slot = count == 10 ? 0 : count == 100 ? 1 : count == 1000 ? 2 : 3;
    if (fixtures[slot]) return *fixtures[slot];
    InitializeOpenSSL(false);
    Fixture* fixture = new Fixture();
    for (int i = 0; i < count; ++i) {
        fixture->issuers.push_back(MakeIssuer(i));
        X509_CRL* crl = MakeCRL(fixture->issuers.back(), 5000 + i);
        AutoX509Stack offered = CreateX509Stack();
        PushX509(offered, fixture->issuers.back().certificate);
        fixture->store.Add(crl, offered);
        X509_CRL_free(crl);
    }
    fixture->leaf = X509_new();
    X509_set_issuer_name(fixture->leaf, X509_get_subject_name(fixture->issuers.back().certificate));
    fixtures[slot] = fixture;
    return *fixture;
}

void CheckNotRevoked(benchmark::State& state) {
    Fixture& fixture = Store(static_cast<int>(state.range(0)));
    ASN1_INTEGER_set(X509_get_serialNumber(fixture.leaf), 7);
    for (auto _ : state) benchmark::DoNotOptimize(fixture.store.IsRevoked(fixture.leaf, fixture.issuers.back().certificate));
}

void CheckRevoked(benchmark::State& state) {
    Fixture& fixture = Store(static_cast<int>(state.range(0)));
    ASN1_INTEGER_set(X509_get_serialNumber(fixture.leaf), 5000 + state.range(0) - 1);
    for (auto _ : state) benchmark::DoNotOptimize(fixture.store.IsRevoked(fixture.leaf, fixture.issuers.back().certificate));
}

void OfferHeldList(benchmark::State& state) {
    Fixture& fixture = Store(static_cast<int>(state.range(0)));
    X509_CRL* crl = MakeCRL(fixture.issuers.back(), 1);
    X509_CRL_set1_lastUpdate(crl, X509_CRL_get0_lastUpdate(fixture.store.GetBestCRL(fixture.issuers.back().certificate)));
    X509_CRL_sign(crl, fixture.issuers.back().key, EVP_sha256());
    AutoX509Stack offered = CreateX509Stack();
    PushX509(offered, fixture.issuers.back().certificate);
    for (auto _ : state) fixture.store.Add(crl, offered);  // as new as the held one: refused
    if (fixture.store.Count() != static_cast<size_t>(state.range(0))) state.SkipWithError("the store changed");
    X509_CRL_free(crl);
}

void OneCRLVerification(benchmark::State& state) {
    Fixture& fixture = Store(10);
    X509_CRL* crl = MakeCRL(fixture.issuers[0], 1);
    EVP_PKEY* key = X509_get0_pubkey(fixture.issuers[0].certificate);
    for (auto _ : state) benchmark::DoNotOptimize(X509_CRL_verify(crl, key));
    X509_CRL_free(crl);
}

}  // namespace

BENCHMARK(CheckNotRevoked)->Arg(10)->Arg(100)->Arg(1000)->Arg(4096);
BENCHMARK(OfferHeldList)->Arg(10)->Arg(100)->Arg(1000)->Arg(4096);
BENCHMARK(CheckRevoked)->Arg(10)->Arg(100)->Arg(1000)->Arg(4096);
BENCHMARK(OneCRLVerification);
