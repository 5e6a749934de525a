// The cryptographic records handed to the relevance engine, read byte by
// byte at the offsets of their 64-bit layout: the FIPS and report state, and
// a certificate's fingerprint and notBefore against what `openssl x509`
// prints for the same certificate.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "../TestPKI.h"
#include "crypto/openssl/asn1/AutoASN1UTCTime.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/encryption/FipsContextState.h"
#include "crypto/trust/signatures/InspectorCertificateDataMaker.h"

namespace {

// Copies the whole object as it lies in memory, padding included, so a test can see which bytes
// were written and which were left alone.
template <typename Record>
std::string BytesOf(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Puts the lowest byte first, so the bytes 01 02 followed by zeros give 0x0201, or 513. The cast
// to unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher ones.
// Eight bytes must be available from the offset.
uint64_t WordAt(const std::string& bytes, size_t offset) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

uint64_t Address(const char* text) { return reinterpret_cast<uintptr_t>(text); }

// The FIPS and report state outlives a single test, so it is reset before and after each one;
// otherwise a report context set in one test would still be known in the next.
class InspectorCryptoRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeOpenSSL(false);
        ResetEvalFipsContextForTesting();
    }
    void TearDown() override { ResetEvalFipsContextForTesting(); }
};

TEST_F(InspectorCryptoRecordsTest, FipsRecordBeforeTheReportContextIsKnown) {
    SetEvalFipsContext(true, "Cryptographic module failed to enter optional FIPS mode:x");
    InspectorFipsData data;
    // The fill pattern marks the bytes that GetEvalFipsData does not write.
    memset(&data, 0xAA, sizeof data);
    GetEvalFipsData(data);
    const std::string bytes = BytesOf(data);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 0);  // not in force: Debian's OpenSSL has no FIPS provider
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes.substr(2, 6), std::string(6, '\xAA'));  // padding is not written
    EXPECT_STREQ(reinterpret_cast<const char*>(WordAt(bytes, 8)),
                 "Cryptographic module failed to enter optional FIPS mode:x");
    // This byte tells whether the report context is known. While it is 0, the 15 bytes after it,
    // 17 to 31, keep the fill pattern.
    EXPECT_EQ(bytes[16], 0);
    // The report fields are left as they were.
    EXPECT_EQ(bytes.substr(17, 15), std::string(15, '\xAA'));
}

TEST_F(InspectorCryptoRecordsTest, FipsRecordWithTheReportContext) {
    struct Case {
        bool encrypted, wanted;
        const char* text;
    } cases[] = {{false, false, ""}, {true, true, ""}, {false, true, "NoEncryptionCertificateFound"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A null text must read back as an empty string, not as a null pointer, which is checked
        // at offset 8.
        SetEvalFipsContext(false, nullptr);
        SetEncryptReportContext(c.encrypted, c.wanted, c.text);
        InspectorFipsData data;
        memset(&data, 0, sizeof data);
        GetEvalFipsData(data);
        const std::string bytes = BytesOf(data);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[1], 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(WordAt(bytes, 8)), "");
        EXPECT_EQ(bytes[16], 1);
        EXPECT_EQ(bytes[17], c.encrypted ? 1 : 0);
        EXPECT_EQ(bytes[18], c.wanted ? 1 : 0);
        EXPECT_EQ(bytes.substr(19, 5), std::string(5, '\0'));
        EXPECT_STREQ(reinterpret_cast<const char*>(WordAt(bytes, 24)), c.text);
        // Compares the pointer itself with the field, which fixes the place of reportText in the
        // layout at offset 24.
        EXPECT_EQ(WordAt(bytes, 24), Address(data.reportText));
    }
}

TEST_F(InspectorCryptoRecordsTest, FipsModeInForceIsAskedOfOpenSSLEachTime) {
    OpenSSLSetupCallsOverride calls;
    calls.Calls().FIPSMode = [] { return 1; };
    // A facet of its own, on which no setter has been called. The 1 in the first byte can
    // therefore only come from the replaced FIPSMode call, made when the data is fetched.
    FipsContextFacet facet;
    InspectorFipsData data = {};
    static_cast<EvalFipsContext&>(facet).GetFipsData(data);
    EXPECT_EQ(BytesOf(data)[0], 1);
    EXPECT_EQ(BytesOf(data)[1], 0);  // nothing was decided yet
}

TEST(InspectorCertificateDataTest, FingerprintAndNotBeforeByteByByte) {
    InitializeOpenSSL(false);
    cryptotest::TestPKI pki;
    pki.SelfSigned("ca", "/CN=Record Authority");
    pki.IssueWithDates("cert", "/CN=Recorded", "ca", cryptotest::cLeaf, "20250102030405Z", "20350102030405Z");
    AutoX509 certificate = pki.Load("cert");
    const InspectorCertificateData data = MakeInspectorCertificateData(certificate);
    const std::string bytes = BytesOf(data);
    // 4 bytes of length, 40 of fingerprint, a NUL, 3 of padding and 8 of time make 56.
    ASSERT_EQ(bytes.size(), 56u);

    // openssl prints "sha1 Fingerprint=AB:CD:..."; ours is lower case without colons.
    std::string printed = pki.Output("openssl x509 -in cert.pem -noout -fingerprint -sha1");
    std::string expected;
    // The label before the equals sign has to go first, because "sha1 Fingerprint" itself contains
    // hexadecimal digits such as a, 1 and F.
    for (char c : printed.substr(printed.find('=') + 1)) {
        if (isxdigit(static_cast<unsigned char>(c))) expected += static_cast<char>(tolower(c));
    }
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x28\0\0\0", 4));  // 40, host order
    EXPECT_EQ(bytes.substr(4, 40), expected);
    EXPECT_EQ(bytes.substr(44, 4), std::string(4, '\0'));  // the NUL and the padding

    // tm counts years from 1900 and months from 0, so January 2025 is 125 and 0.
    struct tm civil = {};
    civil.tm_year = 2025 - 1900;
    civil.tm_mon = 0;
    civil.tm_mday = 2;
    civil.tm_hour = 3;
    civil.tm_min = 4;
    civil.tm_sec = 5;
    // timegm reads the fields as UTC, so the time zone of the machine does not matter. The result
    // is 1735787045 seconds, widened to 64 bits before it is multiplied to microseconds.
    const uint64_t microseconds = static_cast<uint64_t>(timegm(&civil)) * 1000000u;
    EXPECT_EQ(WordAt(bytes, 48), microseconds);
}

TEST(InspectorCertificateDataTest, ANullCertificateHasNoTimeToRead) {
    InitializeOpenSSL(false);
    EXPECT_THROW(MakeInspectorCertificateData(nullptr), InvalidASN1_TIME);
}

}  // namespace
