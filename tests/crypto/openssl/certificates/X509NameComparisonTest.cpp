// The tolerant name comparison: its equalities as a table, and, since a
// store's sorted object list depends on it, a property test that it is a
// consistent total order over generated names.
#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/openssl/certificates/X509NameComparison.h"

namespace {

using NameHolder = std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)>;

struct Entry {
    int nid;
    int type;
    std::string value;
    int set = 0;  // 0: a new RDN; -1: joins the previous one
};

NameHolder MakeName(const std::vector<Entry>& entries) {
    NameHolder name(X509_NAME_new(), &X509_NAME_free);
    for (const Entry& entry : entries) {
        const int added = X509_NAME_add_entry_by_NID(name.get(), entry.nid, entry.type,
                                                     reinterpret_cast<const unsigned char*>(entry.value.data()),
                                                     static_cast<int>(entry.value.size()), -1, entry.set);
        EXPECT_EQ(added, 1);
    }
    return name;
}

int Sign(int value) { return (value > 0) - (value < 0); }

constexpr int P = V_ASN1_PRINTABLESTRING;
constexpr int U = V_ASN1_UTF8STRING;
constexpr int I = V_ASN1_IA5STRING;

TEST(X509NameComparison, EqualitiesTable) {
    struct Case {
        const char* name;
        std::vector<Entry> a;
        std::vector<Entry> b;
        bool equal;
    };
    const Case cases[] = {
        {"identical", {{NID_commonName, P, "Test Root"}}, {{NID_commonName, P, "Test Root"}}, true},
        {"PrintableString case, inner and trailing blanks",
         {{NID_commonName, P, "Test  Root "}},
         {{NID_commonName, P, "test root"}},
         true},
        {"PrintableString leading blanks and a tab run", {{NID_commonName, P, "  Test \t Root"}}, {{NID_commonName, P, "TEST ROOT"}}, true},
        {"a blank run on one side only", {{NID_commonName, P, "TestRoot"}}, {{NID_commonName, P, "Test Root"}}, false},
        {"the same values as UTF8String", {{NID_commonName, U, "Test  Root "}}, {{NID_commonName, U, "test root"}}, false},
        {"UTF8String equal bytes", {{NID_commonName, U, "Test"}}, {{NID_commonName, U, "Test"}}, true},
        {"different types", {{NID_commonName, P, "Test"}}, {{NID_commonName, U, "Test"}}, false},
        {"emailAddress IA5String ignores case",
         {{NID_pkcs9_emailAddress, I, "Admin@Example.COM"}},
         {{NID_pkcs9_emailAddress, I, "admin@example.com"}},
         true},
        {"emailAddress UTF8String keeps case",
         {{NID_pkcs9_emailAddress, U, "Admin@Example.COM"}},
         {{NID_pkcs9_emailAddress, U, "admin@example.com"}},
         false},
        {"another IA5String keeps case", {{NID_domainComponent, I, "Example"}}, {{NID_domainComponent, I, "example"}}, false},
        {"IA5String email and non-email", {{NID_pkcs9_emailAddress, I, "a"}}, {{NID_domainComponent, I, "A"}}, false},
        {"entries in another order",
         {{NID_commonName, P, "A"}, {NID_organizationName, P, "B"}},
         {{NID_organizationName, P, "B"}, {NID_commonName, P, "A"}},
         false},
        {"one extra entry", {{NID_commonName, P, "A"}}, {{NID_organizationName, P, "B"}, {NID_commonName, P, "A"}}, false},
        {"same values, other attribute", {{NID_commonName, P, "A"}}, {{NID_organizationName, P, "A"}}, false},
        {"same entries, other RDN grouping",
         {{NID_organizationName, P, "B"}, {NID_commonName, P, "A"}},
         {{NID_organizationName, P, "B"}, {NID_commonName, P, "A", -1}},
         false},
        {"two empty names", {}, {}, true},
        {"empty and not", {}, {{NID_commonName, P, "A"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NameHolder a = MakeName(c.a);
        const NameHolder b = MakeName(c.b);
        EXPECT_EQ(ZIV_x509_name_cmp(a.get(), b.get()) == 0, c.equal);
        EXPECT_EQ(ZIV_x509_name_cmp(b.get(), a.get()) == 0, c.equal);
        EXPECT_EQ(ZIV_x509_name_cmp_internal(a.get(), b.get()), ZIV_x509_name_cmp(a.get(), b.get()));
    }
}

TEST(X509NameComparison, IsAConsistentTotalOrder) {
    // Few letters, blanks of two kinds and a few types, so that equal and
    // nearly equal names are common.
    const char* pieces[] = {"a", "A", " ", "\t", "b", "B", "!", "\x1f"};
    const int nids[] = {NID_commonName, NID_organizationName, NID_pkcs9_emailAddress};
    const int types[] = {P, U, I};
    std::mt19937 random(20);
    std::vector<NameHolder> names;
    for (int n = 0; n < 70; ++n) {
        std::vector<Entry> entries;
        const int count = static_cast<int>(random() % 4);
        for (int e = 0; e < count; ++e) {
            std::string value;
            const int length = static_cast<int>(random() % 4);
            for (int k = 0; k < length; ++k) value += pieces[random() % 8];
            entries.push_back({nids[random() % 3], types[random() % 3], value, (e > 0 && random() % 5 == 0) ? -1 : 0});
        }
        names.push_back(MakeName(entries));
    }
    const int count = static_cast<int>(names.size());
    std::vector<std::vector<int>> order(count, std::vector<int>(count));
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) order[i][j] = Sign(ZIV_x509_name_cmp(names[i].get(), names[j].get()));
    }
    int equalPairs = 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(order[i][i], 0) << i;
        for (int j = 0; j < count; ++j) {
            ASSERT_EQ(order[i][j], -order[j][i]) << i << " " << j;
            if (i != j && order[i][j] == 0) ++equalPairs;
            for (int k = 0; k < count; ++k) {
                if (order[i][j] <= 0 && order[j][k] <= 0) {
                    ASSERT_LE(order[i][k], 0) << i << " " << j << " " << k;
                }
                if (order[i][j] == 0) {
                    ASSERT_EQ(order[i][k], order[j][k]) << i << " " << j << " " << k;
                }
            }
        }
    }
    EXPECT_GT(equalPairs, 0);  // the generator does make tolerantly equal names
}

TEST(X509NameComparison, EveryBlankRunOrdersAsOneSpace) {
    // "a\tb" equals "a b"; so both must stand on the same side of a value
    // whose third byte lies between tab and space.
    const NameHolder tab = MakeName({{NID_commonName, P, "a\tb"}});
    const NameHolder space = MakeName({{NID_commonName, P, "a b"}});
    const NameHolder between = MakeName({{NID_commonName, P, "a\x1f" "b"}});
    ASSERT_EQ(ZIV_x509_name_cmp(tab.get(), space.get()), 0);
    EXPECT_EQ(Sign(ZIV_x509_name_cmp(tab.get(), between.get())), Sign(ZIV_x509_name_cmp(space.get(), between.get())));
}

TEST(X509NameComparison, ObjectsOrderByTypeThenSubject) {
    const NameHolder low = MakeName({{NID_commonName, P, "A"}});
    const NameHolder high = MakeName({{NID_commonName, P, "b"}});
    std::unique_ptr<X509, decltype(&X509_free)> first(X509_new(), &X509_free);
    std::unique_ptr<X509, decltype(&X509_free)> second(X509_new(), &X509_free);
    X509_set_subject_name(first.get(), low.get());
    X509_set_subject_name(second.get(), high.get());
    std::unique_ptr<X509_OBJECT, decltype(&X509_OBJECT_free)> a(X509_OBJECT_new(), &X509_OBJECT_free);
    std::unique_ptr<X509_OBJECT, decltype(&X509_OBJECT_free)> b(X509_OBJECT_new(), &X509_OBJECT_free);
    std::unique_ptr<X509_OBJECT, decltype(&X509_OBJECT_free)> crl(X509_OBJECT_new(), &X509_OBJECT_free);
    std::unique_ptr<X509_CRL, decltype(&X509_CRL_free)> list(X509_CRL_new(), &X509_CRL_free);
    X509_CRL_set_issuer_name(list.get(), low.get());
    X509_OBJECT_set1_X509(a.get(), first.get());
    X509_OBJECT_set1_X509(b.get(), second.get());
    X509_OBJECT_set1_X509_CRL(crl.get(), list.get());
    const X509_OBJECT* pa = a.get();
    const X509_OBJECT* pb = b.get();
    const X509_OBJECT* pc = crl.get();
    EXPECT_LT(ZIV_x509_object_cmp(&pa, &pb), 0);
    EXPECT_GT(ZIV_x509_object_cmp(&pb, &pa), 0);
    EXPECT_EQ(ZIV_x509_object_cmp(&pa, &pa), 0);
    EXPECT_LT(ZIV_x509_object_cmp(&pa, &pc), 0);  // certificates before CRLs
    EXPECT_EQ(ZIV_x509_object_cmp(&pc, &pc), 0);
}

}  // namespace
