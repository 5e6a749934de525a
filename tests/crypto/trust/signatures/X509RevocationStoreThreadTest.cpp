// The store's recursive lock while an indirect-revocation policy calls back
// into the store: two threads ask indirect questions whose policy consults
// the store again, while a third adds lists. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../../TestPKI.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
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

// Accepts a carried list when the carrying CRL's own signer is not revoked,
// which asks the store again with its lock held.
struct CallingBackPolicy : IndirectRevocationPolicy {
    const X509RevocationStore* store;
    X509* signer;
    X509* root;
    mutable std::atomic<int> calls{0};
    bool IndirectRevocationIsAuthorized(X509*, X509_CRL*) const override {
        ++calls;
        return !store->IsRevoked(signer, root) && !store->GetBestCRL(signer).IsEmpty();
    }
};

TEST(X509RevocationStoreThreadTest, PolicyCallsBackUnderTheLock) {
    InitializeOpenSSL(false);
    TestPKI pki;
    pki.SelfSigned("ca", "/CN=Thread Authority");
    pki.SelfSigned("other", "/CN=Other Authority");
    pki.Issue("otherleaf", "/CN=Other Leaf", "other", cryptotest::cLeaf, 79);
    pki.MakeCRL("inner", "other", false, "otherleaf");
    pki.Run("openssl crl -in inner.pem -outform DER -out inner.der");
    pki.Run("python3 -c \"d=open('inner.der','rb').read(); h=2+(d[1]&127 if d[1]&128 else 0); l=d[h+1]; "
            "n=2 if l<128 else 2+(l&127); L=l if l<128 else int.from_bytes(d[h+2:h+n],'big'); "
            "open('inner.tbs','wb').write(d[h:h+n+L])\"");
    testsupport::WriteWholeFile(pki.Path("openssl.cnf"),
                                testsupport::ReadWholeFile(pki.Path("openssl.cnf")) + "[crl_indirect]\n" +
                                    cRightTavrelArc + ".4 = DER:" +
                                    Hex(testsupport::ReadWholeFile(pki.Path("inner.tbs"))) + "\n");
    pki.Run("openssl ca -gencrl" + pki.CAConfig("crl_indirect", "ca") +
            " -crlhours 24 -crlexts crl_indirect -out crl_indirect.pem");
    for (int i = 0; i < 4; ++i) {
        pki.MakeCRL("later" + std::to_string(i), "ca", true, "", 24, TestPKI::TimeText(-600 + i));
    }

    AutoX509 ca = pki.Load("ca");
    AutoX509 otherleaf = pki.Load("otherleaf");
    AutoX509Stack offered = CreateX509Stack();
    PushX509(offered, ca);
    X509RevocationStore store;
    AutoX509_CRL carrier = pki.LoadCRL("crl_indirect");
    store.Add(carrier, offered);
    ASSERT_EQ(store.Count(), 1u);

    CallingBackPolicy policy;
    policy.store = &store;
    policy.signer = ca;
    policy.root = ca;
    std::atomic<int> revoked{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (store.IsIndirectlyRevoked(otherleaf, policy)) ++revoked;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 4; ++i) {
            AutoX509_CRL older = pki.LoadCRL("later" + std::to_string(i));
            store.Add(older, offered);  // older than the carrier: refused, under the lock all the same
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(revoked.load(), 100);
    EXPECT_EQ(policy.calls.load(), 100);
    EXPECT_EQ(store.Count(), 1u);
}

}  // namespace
