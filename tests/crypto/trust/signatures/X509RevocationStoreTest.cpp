// The revocation store with CRLs made by `openssl ca -gencrl`: who may add a
// list, replacement by lastUpdate, critical extensions, indirect lists under
// a policy, the bounds, lists of one issuer name under two keys (added, and
// read back from the stored form), and "__revocations" as `openssl asn1parse`
// reads it; and many unkeyed lists of many issuers, found by issuer name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../../TestPKI.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/roles/OwnObjectIdentifiers.h"
#include "crypto/trust/signatures/X509RevocationStore.h"

namespace {

using cryptotest::TestPKI;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

struct FixedPolicy : IndirectRevocationPolicy {
    enum Answer { cAccept, cRefuse, cThrow } answer;
    explicit FixedPolicy(Answer a) : answer(a) {}
    bool IndirectRevocationIsAuthorized(X509*, X509_CRL*) const override {
        if (answer == cThrow) throw CertificateRevoked();
        return answer == cAccept;
    }
};

class X509RevocationStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("ca", "/CN=Store Authority");
        pki->SelfSigned("unrelated", "/CN=Unrelated");
        pki->SelfSigned("other", "/CN=Other Authority");
        pki->Issue("leaf", "/CN=Revoked Leaf", "ca", cryptotest::cLeaf, 77);
        pki->Issue("good", "/CN=Good Leaf", "ca", cryptotest::cLeaf, 78);
        pki->Issue("otherleaf", "/CN=Other Leaf", "other", cryptotest::cLeaf, 79);
        pki->MakeCRL("crl_old", "ca", true, "", 24, TestPKI::TimeText(-7200));
        pki->MakeCRL("crl", "ca", true, "leaf", 24, TestPKI::TimeText(-3600));
        pki->MakeCRL("crl_noakid", "ca", false, "leaf");
        pki->MakeCRL("crl_later", "ca", false, "", 24, TestPKI::TimeText(600));
        pki->MakeCRL("crl_unrelated", "unrelated", true);
        pki->MakeCRL("inner", "other", false, "otherleaf");
        // The authority's name on another key, listing the good leaf.
        pki->SelfSigned("impostor", "/CN=Store Authority");
        pki->MakeCRL("crl_impostor", "impostor", false, "good");
        pki->Run("openssl crl -in inner.pem -outform DER -out inner.der");
        // The inner list's signed body, carried in the store authority's CRL.
        pki->Run("python3 -c \"import sys; d=open('inner.der','rb').read(); "
                 "h=2+(d[1]&127 if d[1]&128 else 0); l=d[h+1]; "
                 "n=2 if l<128 else 2+(l&127); L=l if l<128 else int.from_bytes(d[h+2:h+n],'big'); "
                 "open('inner.tbs','wb').write(d[h:h+n+L])\"");
        const std::string arc = cRightTavrelArc;
        testsupport::WriteWholeFile(
            pki->Path("openssl.cnf"),
            testsupport::ReadWholeFile(pki->Path("openssl.cnf")) + "[crl_critical]\n" + arc +
                ".99 = critical,DER:0500\n[crl_indirect]\n" + arc + ".4 = DER:" +
                Hex(testsupport::ReadWholeFile(pki->Path("inner.tbs"))) + "\n");
        for (const char* section : {"crl_critical", "crl_indirect"}) {
            const std::string name = section;
            const std::string config = pki->CAConfig(name, "ca");
            pki->Run("openssl ca" + config + " -revoke leaf.pem");
            pki->Run("openssl ca -gencrl" + config + " -crlhours 24 -crlexts " + name + " -out " + name + ".pem");
        }
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override {
        for (const char* name : {"ca", "unrelated", "other", "leaf", "good", "otherleaf", "impostor"}) {
            AutoX509 certificate = pki->Load(name);
            certificates[name] = DuplicateX509Stack(nullptr);
            PushX509(certificates[name], certificate);
        }
    }
    X509* Cert(const char* name) { return certificates[name].At(0); }
    STACK_OF(X509) * Offered(const char* name) { return certificates[name]; }
    AutoX509Stack Chain(const char* leaf, const char* issuer) {
        AutoX509Stack chain = CreateX509Stack();
        PushX509(chain, Cert(leaf));
        PushX509(chain, Cert(issuer));
        return chain;
    }
    static TestPKI* pki;
    std::map<std::string, AutoX509Stack> certificates;
};

TestPKI* X509RevocationStoreTest::pki = nullptr;

TEST_F(X509RevocationStoreTest, ASignedListRevokesWhatItLists) {
    X509RevocationStore store;
    AutoX509_CRL crl = pki->LoadCRL("crl");
    store.Add(crl, Offered("unrelated"));  // no offered certificate signed it
    EXPECT_TRUE(store.IsEmpty());
    store.Add(crl, Offered("ca"));
    ASSERT_EQ(store.Count(), 1u);
    EXPECT_TRUE(store.IsRevoked(Cert("leaf"), Cert("ca")));
    EXPECT_FALSE(store.IsRevoked(Cert("good"), Cert("ca")));
    EXPECT_FALSE(store.IsRevoked(Cert("leaf"), Cert("unrelated")));  // not signed by that key
    AutoX509Stack chain = Chain("leaf", "ca");
    EXPECT_THROW(CheckRevocation(chain, store), CertificateRevoked);
    AutoX509Stack good = Chain("good", "ca");
    EXPECT_NO_THROW(CheckRevocation(good, store));
    EXPECT_FALSE(IsRevoked(Offered("leaf"), store));  // a chain of one is never revoked
    AutoX509_CRL best = store.GetBestCRL(Cert("ca"));
    ASSERT_FALSE(best.IsEmpty());
    EXPECT_EQ(X509_CRL_cmp(best, crl), 0);
    EXPECT_TRUE(store.GetBestCRL(Cert("unrelated")).IsEmpty());
}

TEST_F(X509RevocationStoreTest, ANewerListReplacesTheOlder) {
    X509RevocationStore store;
    AutoX509_CRL old = pki->LoadCRL("crl_old");
    AutoX509_CRL newer = pki->LoadCRL("crl");
    store.Add(old, Offered("ca"));
    store.Add(old, Offered("ca"));  // the same again: not newer
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_FALSE(store.IsRevoked(Cert("leaf"), Cert("ca")));
    store.Add(newer, Offered("ca"));
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_TRUE(store.IsRevoked(Cert("leaf"), Cert("ca")));
    store.Add(old, Offered("ca"));  // older than the one held: refused
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_TRUE(store.IsRevoked(Cert("leaf"), Cert("ca")));
    AutoX509_CRL unrelated = pki->LoadCRL("crl_unrelated");
    store.Add(unrelated, Offered("unrelated"));  // another signer's is kept beside it
    EXPECT_EQ(store.Count(), 2u);
}

TEST_F(X509RevocationStoreTest, WithoutKeyIdentifierOrWithCriticalExtension) {
    X509RevocationStore store;
    AutoX509_CRL noKeyID = pki->LoadCRL("crl_noakid");
    store.Add(noKeyID, Offered("ca"));
    EXPECT_TRUE(store.IsRevoked(Cert("leaf"), Cert("ca")));
    store.Clear();
    AutoX509_CRL critical = pki->LoadCRL("crl_critical");
    store.Add(critical, Offered("ca"));
    ASSERT_EQ(store.Count(), 1u);
    EXPECT_FALSE(store.IsRevoked(Cert("leaf"), Cert("ca")));  // an unknown critical extension: no revocation
}

TEST_F(X509RevocationStoreTest, IndirectListsCountOnlyUnderAnAcceptingPolicy) {
    X509RevocationStore store;
    AutoX509_CRL crl = pki->LoadCRL("crl_indirect");
    store.Add(crl, Offered("ca"));
    ASSERT_EQ(store.Count(), 1u);
    EXPECT_TRUE(store.IsRevoked(Cert("leaf"), Cert("ca")));
    EXPECT_FALSE(store.IsRevoked(Cert("otherleaf"), Cert("other")));  // not directly
    AutoX509Stack chain = Chain("otherleaf", "other");
    EXPECT_THROW(CheckIndirectRevocation(chain, FixedPolicy(FixedPolicy::cAccept), store),
                 CertificateIndirectlyRevoked);
    EXPECT_FALSE(IsIndirectlyRevoked(chain, FixedPolicy(FixedPolicy::cRefuse), store));
    EXPECT_FALSE(IsIndirectlyRevoked(chain, FixedPolicy(FixedPolicy::cThrow), store));
    AutoX509Stack good = Chain("good", "ca");
    EXPECT_FALSE(IsIndirectlyRevoked(good, FixedPolicy(FixedPolicy::cAccept), store));
    // Replaced by a newer list without the extension: the indirect list goes too.
    AutoX509_CRL later = pki->LoadCRL("crl_later");
    store.Add(later, Offered("ca"));
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_FALSE(IsIndirectlyRevoked(chain, FixedPolicy(FixedPolicy::cAccept), store));
}

TEST_F(X509RevocationStoreTest, BoundsDropTheOldest) {
    X509RevocationStore store(2, X509RevocationStore::cMaxStoredBytes);
    AutoX509_CRL crl = pki->LoadCRL("crl");
    AutoX509_CRL unrelated = pki->LoadCRL("crl_unrelated");
    AutoX509_CRL inner = pki->LoadCRL("inner");
    store.Add(crl, Offered("ca"));
    store.Add(unrelated, Offered("unrelated"));
    store.Add(inner, Offered("other"));
    EXPECT_EQ(store.Count(), 2u);
    EXPECT_FALSE(store.IsRevoked(Cert("leaf"), Cert("ca")));  // the oldest went
    EXPECT_TRUE(store.IsRevoked(Cert("otherleaf"), Cert("other")));

    X509RevocationStore small(100, 1);  // every list is too big, but the newest stays
    small.Add(crl, Offered("ca"));
    small.Add(inner, Offered("other"));
    EXPECT_EQ(small.Count(), 1u);
}

TEST_F(X509RevocationStoreTest, StoreFileRoundTrip) {
    const std::string file = pki->Path("__revocations");
    X509RevocationStore empty;
    testsupport::WriteWholeFile(file, "kept");
    StoreRevocations(FileLocation(file.c_str()), empty);  // empty: the old file stays
    EXPECT_EQ(testsupport::ReadWholeFile(file), "kept");

    X509RevocationStore store;
    AutoX509_CRL crl = pki->LoadCRL("crl");
    AutoX509_CRL inner = pki->LoadCRL("inner");
    store.Add(crl, Offered("ca"));
    store.Add(inner, Offered("other"));
    StoreRevocations(FileLocation(file.c_str()), store);
    const std::string bytes = testsupport::ReadWholeFile(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xA1);
    EXPECT_FALSE(testsupport::PathExists(file + ".tmp"));
    const std::vector<std::string> elements = pki->SetElements(bytes);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_LT(elements[0], elements[1]);  // DER SET OF order

    X509RevocationStore loaded;
    LoadRevocations(FileLocation(file.c_str()), loaded);
    EXPECT_EQ(loaded.Count(), 2u);
    EXPECT_TRUE(loaded.IsRevoked(Cert("leaf"), Cert("ca")));
    EXPECT_TRUE(loaded.IsRevoked(Cert("otherleaf"), Cert("other")));

    X509RevocationStore missing;
    LoadRevocations(FileLocation(pki->Path("absent").c_str()), missing);
    EXPECT_TRUE(missing.IsEmpty());

    std::string universal = bytes;
    universal[0] = '\x31';
    testsupport::WriteWholeFile(file, universal);
    EXPECT_THROW(LoadRevocations(FileLocation(file.c_str()), missing), ReadX509_CRLStackFailed);
}

TEST_F(X509RevocationStoreTest, ListsOfOneNameUnderTwoKeys) {
    // Each answer depends on the key that signed the list, also once the
    // store remembers which key that was, and for lists read from the store
    // file, whose keys it learns only when a check verifies them.
    X509RevocationStore added;
    AutoX509_CRL authority = pki->LoadCRL("crl_noakid");
    AutoX509_CRL impostor = pki->LoadCRL("crl_impostor");
    added.Add(authority, Offered("ca"));
    added.Add(impostor, Offered("impostor"));  // another signer: kept beside it
    ASSERT_EQ(added.Count(), 2u);
    std::string bytes(added.WrittenSizeBound(), '\0');
    Buffer out(Data(reinterpret_cast<byte*>(bytes.data()), reinterpret_cast<byte*>(bytes.data()) + bytes.size()));
    added.Write(out);
    X509RevocationStore read;
    ConstBuffer in{ConstData(bytes)};
    read.Read(in);
    ASSERT_EQ(read.Count(), 2u);

    struct Row {
        const char* leaf;
        const char* issuer;
        bool revoked;
    };
    const Row rows[] = {
        {"good", "ca", false},  // the impostor's list names it, the authority's key did not sign that
        {"good", "impostor", true},
        {"good", "ca", false},
        {"leaf", "impostor", false},
        {"leaf", "ca", true},
        {"leaf", "impostor", false},
        {"good", "ca", false},
    };
    for (X509RevocationStore* store : {&added, &read}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(store == &added ? "added: " : "read: ") + row.leaf + " under " + row.issuer);
            EXPECT_EQ(store->IsRevoked(Cert(row.leaf), Cert(row.issuer)), row.revoked);
        }
        AutoX509_CRL best = store->GetBestCRL(Cert("impostor"));
        ASSERT_FALSE(best.IsEmpty());
        EXPECT_EQ(X509_CRL_cmp(best, impostor), 0);
        // A newer list of the authority replaces its own only.
        AutoX509_CRL later = pki->LoadCRL("crl_later");
        store->Add(later, Offered("ca"));
        EXPECT_EQ(store->Count(), 2u);
        EXPECT_FALSE(store->IsRevoked(Cert("leaf"), Cert("ca")));
        EXPECT_TRUE(store->IsRevoked(Cert("good"), Cert("impostor")));
    }
}

// An issuer made in the process: an EC key and a self-signed certificate
// without key identifiers, named cn.
struct MadeIssuer {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

X509_NAME* MakeName(const std::string& cn) {
    X509_NAME* name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    return name;
}

MadeIssuer MakeIssuer(const std::string& cn) {
    MadeIssuer issuer;
    issuer.key = EVP_EC_gen("P-256");
    issuer.certificate = X509_new();
    X509_NAME* name = MakeName(cn);
    X509_set_subject_name(issuer.certificate, name);
    X509_set_issuer_name(issuer.certificate, name);
    X509_NAME_free(name);
    X509_gmtime_adj(X509_getm_notBefore(issuer.certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(issuer.certificate), 3600);
    X509_set_pubkey(issuer.certificate, issuer.key);
    X509_sign(issuer.certificate, issuer.key, EVP_sha256());
    return issuer;
}

// A list in the issuer name given (the signer's, or a variant of it),
// revoking serial, signed by the issuer's key.
AutoX509_CRL MakeList(const MadeIssuer& issuer, const std::string& issuerName, long serial, long laterBy = 0) {
    X509_CRL* crl = X509_CRL_new();
    X509_CRL_set_version(crl, 1);
    X509_NAME* name = MakeName(issuerName);
    X509_CRL_set_issuer_name(crl, name);
    X509_NAME_free(name);
    ASN1_TIME* now = ASN1_TIME_adj(nullptr, time(nullptr), 0, laterBy);
    X509_CRL_set1_lastUpdate(crl, now);
    ASN1_TIME_free(now);
    X509_REVOKED* entry = X509_REVOKED_new();
    ASN1_INTEGER* number = ASN1_INTEGER_new();
    ASN1_INTEGER_set(number, serial);
    X509_REVOKED_set_serialNumber(entry, number);
    ASN1_INTEGER_free(number);
    ASN1_TIME* when = ASN1_TIME_adj(nullptr, time(nullptr), 0, 0);
    X509_REVOKED_set_revocationDate(entry, when);
    ASN1_TIME_free(when);
    X509_CRL_add0_revoked(crl, entry);
    X509_CRL_sign(crl, issuer.key, EVP_sha256());
    return AutoX509_CRL(crl);
}

// Lists without key identifiers of many issuers in random order, some
// sharing a name under different keys, some naming their signer in another
// letter case (the same name to OpenSSL): each check finds exactly the
// issuer's own lists, before and after the store file round trip.
TEST_F(X509RevocationStoreTest, ManyUnkeyedListsAreFoundByIssuerName) {
    std::mt19937 random(41);
    std::vector<MadeIssuer> issuers;
    std::vector<std::string> listNames;
    for (int i = 0; i < 150; ++i) {
        // Every tenth issuer shares the name of the one before it.
        const int number = i % 10 == 9 ? i - 1 : i;
        issuers.push_back(MakeIssuer("Issuer " + std::to_string(number)));
        listNames.push_back(i % 7 == 3 ? "ISSUER " + std::to_string(number) : "Issuer " + std::to_string(number));
    }
    std::vector<size_t> order(issuers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    X509RevocationStore added;
    for (size_t i : order) {
        AutoX509_CRL list = MakeList(issuers[i], listNames[i], 1000 + static_cast<long>(i));
        AutoX509Stack offered = CreateX509Stack();
        PushX509(offered, issuers[i].certificate);
        added.Add(list, offered);
    }
    ASSERT_EQ(added.Count(), issuers.size());
    std::string bytes(added.WrittenSizeBound(), '\0');
    Buffer out(Data(reinterpret_cast<byte*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
    added.Write(out);
    X509RevocationStore read;
    ConstBuffer in{ConstData(bytes)};
    read.Read(in);
    ASSERT_EQ(read.Count(), issuers.size());

    X509* leaf = X509_new();
    for (X509RevocationStore* store : {&added, &read}) {
        for (int round = 0; round < 400; ++round) {
            const size_t issuer = random() % issuers.size();
            const size_t listed = random() % 2 ? issuer : random() % issuers.size();
            X509_set_issuer_name(leaf, X509_get_subject_name(issuers[issuer].certificate));
            ASN1_INTEGER_set(X509_get_serialNumber(leaf), 1000 + static_cast<long>(listed));
            SCOPED_TRACE(::testing::Message() << (store == &added ? "added" : "read") << ": serial of " << listed
                                              << " under " << issuer);
            EXPECT_EQ(store->IsRevoked(leaf, issuers[issuer].certificate), listed == issuer);
        }
        for (size_t i = 0; i < issuers.size(); i += 7) {
            AutoX509_CRL best = store->GetBestCRL(issuers[i].certificate);
            ASSERT_FALSE(best.IsEmpty());
            EXPECT_TRUE(X509_CRL_verify(best, issuers[i].key) == 1) << i;
        }
    }
    // Newer lists replacing some, each checked right after it came in (the
    // checks must not see the replaced list or miss the new one).
    for (size_t i = 0; i < issuers.size(); i += 11) {
        AutoX509_CRL newer = MakeList(issuers[i], listNames[i], 5000 + static_cast<long>(i), 60);
        AutoX509Stack offered = CreateX509Stack();
        PushX509(offered, issuers[i].certificate);
        added.Add(newer, offered);
        X509_set_issuer_name(leaf, X509_get_subject_name(issuers[i].certificate));
        for (const long serial : {1000 + static_cast<long>(i), 5000 + static_cast<long>(i)}) {
            ASN1_INTEGER_set(X509_get_serialNumber(leaf), serial);
            SCOPED_TRACE(::testing::Message() << "after replacing " << i << ": serial " << serial);
            EXPECT_EQ(added.IsRevoked(leaf, issuers[i].certificate), serial >= 5000);
        }
    }
    EXPECT_EQ(added.Count(), issuers.size());
    // Lists of new names moving the others along the sorted lists; then every
    // issuer checked again.
    for (int i = 0; i < 20; ++i) {
        issuers.push_back(MakeIssuer("Added " + std::to_string(i)));
        listNames.push_back("Added " + std::to_string(i));
        AutoX509_CRL list = MakeList(issuers.back(), listNames.back(), 1000 + static_cast<long>(issuers.size() - 1));
        AutoX509Stack offered = CreateX509Stack();
        PushX509(offered, issuers.back().certificate);
        added.Add(list, offered);
        X509_set_issuer_name(leaf, X509_get_subject_name(issuers.back().certificate));
        ASN1_INTEGER_set(X509_get_serialNumber(leaf), 1000 + static_cast<long>(issuers.size() - 1));
        EXPECT_TRUE(added.IsRevoked(leaf, issuers.back().certificate)) << "added " << i;
    }
    for (size_t i = 0; i < issuers.size(); ++i) {
        const long serial = (i % 11 == 0 && i < 150 ? 5000 : 1000) + static_cast<long>(i);
        X509_set_issuer_name(leaf, X509_get_subject_name(issuers[i].certificate));
        ASN1_INTEGER_set(X509_get_serialNumber(leaf), serial);
        EXPECT_TRUE(added.IsRevoked(leaf, issuers[i].certificate)) << "issuer " << i << " after the additions";
    }
    X509_free(leaf);
    for (MadeIssuer& issuer : issuers) {
        X509_free(issuer.certificate);
        EVP_PKEY_free(issuer.key);
    }
}

}  // namespace
